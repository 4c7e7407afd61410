// Formulas: FORMULA records with their ARRAY, TABLE and STRING records, and the
// sheet and name references of held tokens (cells, kept chart links, rules,
// validations) made those of the written file.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <cstring>

using namespace biffwrite;

namespace {

// The 8 result bytes of a FORMULA record and the text of a text result; false
// for a formula without a result.
bool FormulaResult(const TXLSFormulaHelper& h, uint8_t (&result)[8], QString& text) {
    // The caller presets the eight bytes to zeros ending in 0xFF 0xFF, the mark of a result that
    // is not a number. The other cases therefore set just the type byte and the value byte (true
    // gives 01 00 01 00 00 00 FF FF), while a number overwrites all eight.
    switch (h.ResultType()) {
    case xctFloatFormula: {
        const double v = h.GetResultFloat();
        std::memcpy(result, &v, 8);
        return true;
    }
    case xctStringFormula:
        text = h.GetResultString();
        // Type 0 announces a STRING record after the formula; an empty text has its own type 3,
        // and WriteFormula then writes no STRING.
        result[0] = text.isEmpty() ? 3 : 0;
        return true;
    case xctBooleanFormula:
        result[0] = 1;
        result[2] = h.GetResultBoolean() ? 1 : 0;
        return true;
    case xctErrorFormula:
        result[0] = 2;
        result[2] = CellErrorToErrorCode(h.GetResultError());
        return true;
    default: return false;
    }
}

// The header of a record whose length is filled in once its body is made.
QByteArray RecordHead(uint16_t id) {
    QByteArray head;
    PutWords(head, id, 0);
    return head;
}

// STRING, its characters going on in CONTINUE records (each with its option byte).
void PutStringRecord(QByteArray& out, const QString& text) {
    // STRING spends 3 of its 8224 body bytes on the character count and the option byte, leaving
    // room for 4110 characters; a CONTINUE spends 1, leaving 4111. A text of 5000 characters is
    // split into 4110 and 890.
    constexpr int FirstChars = (8224 - 3) / 2, MoreChars = (8224 - 1) / 2;
    int at = 0, n = std::min<int>(int(text.size()), FirstChars);
    // The count is that of the whole text, while the record length covers only the part held in
    // this record.
    PutWords(out, ridSTRING, 3 + 2 * n, text.size());
    for (;;) {
        Put8(out, 1);
        for (int i = at; i < at + n; ++i)
            Put16(out, text.at(i).unicode());
        at += n;
        // Tested after the characters are put, so a text that exactly fills its record is not
        // followed by an empty CONTINUE.
        if (at >= text.size())
            break;
        n = std::min<int>(int(text.size()) - at, MoreChars);
        PutWords(out, ridCONTINUE, 1 + 2 * n);
    }
}

}  // namespace

// Turns a held sheet reference into an index of the EXTERNSHEET list, which WriteExternSheets
// fills with one entry per sheet and then the kept ones. With 3 sheets, 1 stays 1 and KeptRefBase
// + 2 becomes 5; -1 means the reference has no entry.
int TXLSWriteII::FileSheetRef(int held) const {
    const int sheets = FManager.Worksheets().Count();
    if (held < TXLSFormulaHandler::KeptRefBase)
        return held < sheets ? held : -1;
    const int k = held - TXLSFormulaHandler::KeptRefBase;
    return k < int(FRoot.Formulas().Sheets.size()) ? sheets + k : -1;
}

// Both the index and the result count from 1. CollectNames fills FNameIndex, with 0 for a name
// left out, so it has to run before any formula that uses a name is converted.
int TXLSWriteII::FileName(int index) const {
    if (index < 1 || size_t(index) > FNameIndex.size() || !FNameIndex[size_t(index) - 1])
        throw Exception(QStringLiteral("the defined name it uses is not written"));
    return FNameIndex[size_t(index) - 1];
}

bool TXLSWriteII::FileTokens(const TXLSFormulaHelper& h, int row, int col, QByteArray& tokens, QByteArray& extra) {
    const QByteArray held(reinterpret_cast<const char*>(h.Ptgs()), h.PtgsSize());
    if (!SplitNameFormula(held, tokens, extra))
        return false;
    try {
        if (Biff5()) {
            // Copies are taken because the converter's outputs are the very arrays its input comes
            // from.
            const QByteArray heldTokens = tokens, heldExtra = extra;
            FormulaToBiff5(heldTokens, heldExtra, Biff5Context(), tokens, extra);
        } else {
            WalkFormulaTokens(
                tokens, extra, [this](int ixti, bool) { return FileSheetRef(ixti); },
                [this](int index) { return FileName(index); });
        }
    } catch (const Exception& e) {
        if (FRoot.OnWarning)
            FRoot.OnWarning(QStringLiteral("The formula of cell %1 of sheet \"%2\" is written as its value only: %3")
                                .arg(ColRowToRefStr(col, row), FSheetName, e.Message()));
        return false;
    }
    return true;
}

// The tokens of the cell's FORMULA record and the ARRAY or TABLE record of its
// group; false for a formula written as its value.
bool TXLSWriteII::FormulaParts(const TXLSFormulaHelper& h, int row, int col, QByteArray& tokens, QByteArray& extra,
                               QByteArray& group) {
    auto groupRef = [&](QByteArray& b) {
        PutWords(b, h.RefRow1, h.RefRow2);
        Put8(b, uint8_t(h.RefCol1));
        Put8(b, uint8_t(h.RefCol2));
    };
    // Such a cell holds no formula of its own, just this token with the row and column of the
    // anchor cell, whose ARRAY or TABLE record has the formula.
    auto pointer = [&](uint8_t token, int anchorRow, int anchorCol) {
        Put8(tokens, token);
        PutWords(tokens, anchorRow, anchorCol);
    };
    auto uncompiled = [&]() {
        if (!h.Formula.isEmpty() && FRoot.OnWarning)
            FRoot.OnWarning(QStringLiteral("The formula of cell %1 of sheet \"%2\" is written as its value only: "
                                           "\"%3\" has no .xls form")
                                .arg(ColRowToRefStr(col, row), FSheetName, h.Formula.left(200)));
        return false;
    };
    switch (h.Form) {
    case xcftNormal:
        if (!h.HasPtgs())
            return uncompiled();
        return FileTokens(h, row, col, tokens, extra);
    case xcftArray: {
        QByteArray t, x;
        if (h.HasRef && !h.HasPtgs())
            return uncompiled();
        // The formula goes into t and x, not into the caller's arrays, because the cell's own
        // tokens must be the pointer alone.
        if (!h.HasRef || !h.HasPtgs() || !FileTokens(h, row, col, t, x))
            return false;
        groupRef(group);
        // An options word and four reserved bytes, all zero, then the token length, which leaves
        // out the extra data appended after the tokens.
        PutWords(group, 0, 0, 0, uint16_t(t.size()));
        group.append(t);
        group.append(x);
        group.prepend(RecordHead(ridARRAY));
        pointer(TPtg::Exp, row, col);
        return true;
    }
    case xcftArrayChild:
    case xcftArrayChild97: pointer(TPtg::Exp, h.AnchorRow, h.AnchorCol); return true;
    case xcftDataTable:
        if (!h.HasRef)
            return false;
        groupRef(group);
        PutWords(group, h.DataTableFlags, h.R1Row, h.R1Col, h.R2Row, h.R2Col);
        group.prepend(RecordHead(ridTABLE));
        pointer(TPtg::Tbl, row, col);
        return true;
    case xcftDataTableChild: pointer(TPtg::Tbl, h.AnchorRow, h.AnchorCol); return true;
    }
    return true;
}

bool TXLSWriteII::WriteFormula(TXLSCellMMU& cells, const TXLSCellItem& item, int row, int col, int xf,
                               QByteArray& out) {
    cells.LoadFormula(item);
    const TXLSFormulaHelper& h = cells.FormulaHelper();
    QByteArray tokens, extra, group;
    // Nothing is added to out until every check has passed, so a false return leaves it as it was.
    if (!FormulaParts(h, row, col, tokens, extra, group))
        return false;
    const int maxBody = Biff5() ? BIFF5MaxRecordBody : BIFF8MaxRecordBody;
    // The group already includes its 4 header bytes. The 22 are the fixed part of FORMULA: row,
    // column and format (6), result (8), options (2), reserved (4) and token length (2).
    if (group.size() > 4 + maxBody || 22 + tokens.size() + extra.size() > maxBody)
        return false;
    // RecordHead left the length word at offset 2 as zero; it counts the body without the header.
    if (!group.isEmpty())
        SetBodyWord(group, 2, uint16_t(group.size() - 4));
    uint8_t result[8] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    QString text;
    if (!FormulaResult(h, result, text))
        return false;
    PutWords(out, ridFORMULA, 22 + tokens.size() + extra.size(), row, col, xf);
    out.append(reinterpret_cast<const char*>(result), 8);
    PutWords(out, 0, 0, 0, tokens.size());
    out.append(tokens);
    out.append(extra);
    // The order is fixed: the ARRAY or TABLE record comes right after its FORMULA, and the STRING
    // with the result text after both.
    out.append(group);
    if (!text.isEmpty() && Biff5())
        PutString5(out, row, col, text);
    else if (!text.isEmpty())
        PutStringRecord(out, text);
    return true;
}

// Changes the tokens in place. A missing sheet or an unwritten name throws, and the caller decides
// what becomes of the formula.
void TXLSWriteII::FormulaToFile(QByteArray& tokens, const QByteArray& extra) {
    WalkFormulaTokens(
        tokens, extra,
        [this](int ixti, bool) {
            const int f = FileSheetRef(ixti);
            if (f < 0)
                throw Exception(QStringLiteral("its sheet is gone"));
            return f;
        },
        [this](int index) { return FileName(index); });
}

void TXLSWriteII::WriteValidations(TSheet& sheet) {
    sheet.Validations().Write(
        FStream, [this](QByteArray& tokens) { FormulaToFile(tokens); }, [this](const QString& m) { Warn(m); });
}

// The kept records; the sheet and name references of a chart's series links
// and of a macro sheet's formulas become the written file's.
void TXLSWriteII::WriteKept(const TBaseRecordStorage& records) {
    for (int i = 0; i < records.Count(); ++i)
        WriteKeptRecord(*records.GetItems(i));
}

void TXLSWriteII::WriteKeptRecord(const TBiffRecord& r) {
    if (KeptFormulaCountAt(r.Id) < 0) {
        FStream.WriteRecord(r.Id, r.Body);
        return;
    }
    // The change is made in a copy, so the kept record still holds the model's references
    // afterwards.
    QByteArray b = r.Body;
    try {
        ChangeKeptFormula(r.Id, b, [this](QByteArray& tokens, QByteArray& rest) {
            if (!Biff5()) {
                FormulaToFile(tokens, rest);
                return;
            }
            QByteArray tokens5, extra5;
            FormulaToBiff5(tokens, rest, Biff5Context(), tokens5, extra5);
            tokens = tokens5;
            rest = extra5;
        });
    } catch (const Exception& e) {
        if (r.Id == ridAI) {
            Warn(QStringLiteral("A chart's data reference is not written: %1").arg(e.Message()));
            // The first eight bytes stay and the formula length in the last two of them becomes
            // zero, so the chart keeps the record but links to no cells.
            b.truncate(8);
            b[6] = b[7] = 0;
        } else {
            Warn(QStringLiteral("A formula of a macro sheet is written as #REF!: %1").arg(e.Message()));
            ChangeKeptFormula(r.Id, b, [](QByteArray& tokens, QByteArray&) { tokens = RefErrorTokens(); });
        }
    }
    FStream.WriteRecord(r.Id, b);
}
