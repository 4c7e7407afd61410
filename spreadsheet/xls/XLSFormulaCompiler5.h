#pragma once
// Cell formulas as BIFF8 tokens: the table of built-in functions, the text of
// a token buffer and the tokens of a formula text.
//
// Sheet references of 3-D tokens hold what the caller's callbacks give: the
// model sheet index in the held form of the formula handler.
#include <QByteArray>
#include <QString>

#include <functional>

struct TXLSFormulaTable;

struct TXLSFuncInfo {
    int Id;
    const char* Name;
    int MinArgs;
    int MaxArgs;
    char Ret;          // 'R', 'V' or 'A'
    const char* Args;  // class of each argument; the last one repeats
};

const TXLSFuncInfo* FindFunctionById(int id);
// Case-insensitive.
const TXLSFuncInfo* FindFunctionByName(const QString& name);

struct TXLSFormulaContext {
    // Name of the sheet of a 3-D reference index (raw, unquoted), or the first
    // and last names of a range of sheets joined by a tab; empty for a deleted
    // sheet (#REF!). It may raise for a reference it can not name.
    std::function<QString(int)> SheetName;
    // Model index of a sheet name, -1 when there is none.
    std::function<int(const QString&)> SheetIndex;
    // Text of defined name n (1-based) and of an external name (reference index, name index).
    std::function<QString(int)> NameText;
    std::function<QString(int, int)> NameXText;
    // 1-based index of a defined name, 0 when there is none.
    std::function<int(const QString&)> NameIndex;
    // Reference index and 1-based external name index of a name of another
    // workbook ("[1]" or "[file]" and the name); false when there is none.
    std::function<bool(const QString& book, const QString& name, int& ref, int& index)> NameXRef;
    // The table of a name (ignoring case), for structured references; false
    // when there is none.
    std::function<bool(const QString&, TXLSFormulaTable&)> Table;
    QChar ListSeparator = QLatin1Char(',');
    // Cell of the formula, for relative (shared formula) tokens.
    int Row = 0;
    int Col = 0;
    // Relative references of the sheet are held as offsets from the cell, as
    // the formulas of conditional formats and validations hold them: written
    // as relative tokens, and read so from plain reference tokens too.
    bool CellOffsets = false;
};

// Text of BIFF8 tokens whose extra data (array constants, area lists) starts
// extra, without the leading '='. Raises on tokens that run past the end, are
// unknown or do not make one expression.
QString DecodeFormula(const QByteArray& tokens, const QByteArray& extra, const TXLSFormulaContext& context);

// Tokens and extra data of a formula text (a leading '=' is allowed) on sheet
// 'sheet'; false when the text does not compile.
bool CompileFormula(const QString& text, int sheet, const TXLSFormulaContext& context, QByteArray& tokens,
                    QByteArray& extra);

// The sheet part of a reference, quoted where needed: "Data!", "'My data'!",
// "Data:Calc!".
QString SheetRefPrefix(const QString& first, const QString& last);

// A formula text whose sheet references ("Data!A1", "'My data'!A1:B2",
// "Data:Calc!A1") are passed to sheets with their unquoted first and last
// names (last empty for one sheet). It may change the names; when it returns
// false the whole reference becomes #REF!. References into other workbooks
// ("[1]Data!A1"), strings and structured references are left as they are.
QString RewriteSheetRefs(const QString& text, const std::function<bool(QString& first, QString& last)>& sheets);
