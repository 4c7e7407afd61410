#pragma once
// Formulas of defined names in BIFF8 tokens: the walk that finds their extra
// data (array constants, area lists) and rewrites sheet references, the text a
// workbook shows for them, and the tokens of a reference or constant text.
#include <QByteArray>
#include <QString>

#include <functional>

// Model form of a name formula: 0xFF and the tokens, or 0xFE, the 16-bit size
// of the extra data, the tokens and the extra data. Sheet references of the
// tokens hold the model's sheet index in place of the file's reference index.
QByteArray NameFormulaHeld(const QByteArray& tokens, const QByteArray& extra);
// Splits a held formula; false when it is not in one of the two forms.
bool SplitNameFormula(const QByteArray& held, QByteArray& tokens, QByteArray& extra);

// Walks the tokens of a name formula whose extra data starts the given bytes:
// returns the size of the extra data the tokens use. Every sheet reference
// index is passed to remap, which returns the new one (or -1 for a broken
// reference, which turns the token into its #REF! form). Raises on a token
// that runs past the end or is unknown.
int WalkNameTokens(QByteArray& tokens, const QByteArray& extraAndMore, const std::function<int(int)>& remap);
// The same walk over any formula's tokens: remap is also given the reference
// index of a name in another workbook (nameX true), whose token has no #REF! form.
// With names, the 1-based index of every defined name a token uses is passed
// to it and replaced by what it returns.
int WalkFormulaTokens(QByteArray& tokens, const QByteArray& extraAndMore, const std::function<int(int, bool)>& remap,
                      const std::function<int(int)>& names = {});
// Turns the tokens of a shared formula, whose relative references are offsets
// from the cell, into the tokens of the cell at row and col. Raises as the walk does.
void SharedTokensToCell(QByteArray& tokens, int row, int col);

// The text of a name formula ("'My sheet'!$A$1:$B$3", "Sheet1!$1:$2,Sheet1!$A:$A",
// "{1,2;\"a\",TRUE}"); empty when a token has no text form here (functions, names).
QString NameFormulaText(const QByteArray& tokens, const QByteArray& extra,
                        const std::function<QString(int)>& sheetName);
// The text of a held name formula (as NameFormulaText gives it), with the
// names of its sheets as sheetName gives them now; empty when it has no text
// form here or names a sheet that sheetName does not know.
QString NameHeldText(const QByteArray& held, const std::function<QString(int)>& sheetName);

// Tokens and extra data for the text of a name formula made of references,
// unions of references and constants; false for any other text. sheetIndex
// gives the model index of a sheet name (-1 when there is none); a reference
// without a sheet takes defaultSheet (fails when that is -1).
bool CompileNameFormula(const QString& text, const std::function<int(const QString&)>& sheetIndex, int defaultSheet,
                        QByteArray& tokens, QByteArray& extra);
