// Formula cells of the reader: FORMULA records with the ARRAY, SHRFMLA, TABLE
// and STRING records that follow them, handed to the cell store as tokens.
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <cstring>

// Holds one formula cell back in FPending, because the group its tokens may point to and the text
// of its result arrive in later records, and stores it when FlushFormula runs. Groups collect in
// FGroups, already in BIFF8 tokens, and are found again by the row and column that a five-byte
// token names. The flush first tries to store formula and result together; an exception there ends
// in a warning and the bare value. Versions before 5 and direct reads take the bare value at once.
// A pending cell must be flushed before the next FORMULA record, which overwrites it.
void TXLSReadII::FormulaRecord(const QByteArray& body) {
    TBiffCursor c(body, ridFORMULA);
    TPendingFormula& p = FPending;
    p = TPendingFormula();
    p.Row = c.U16();
    p.Col = c.U16();
    p.XF = ModelXF(c.U16());
    const QByteArray result = c.Bytes(8);
    std::memcpy(p.Result, result.constData(), 8);
    // Older versions leave Tokens empty; FlushFormula stores just their result bytes.
    if (FVersion >= 5) {
        c.U16();
        c.U32();
        p.Tokens = c.Bytes(c.U16());
        p.Rest = body.mid(c.Pos());
    }
    p.Active = true;
}

// Registers a group without touching the pending cell, which finds it later through FindGroup. The
// range is read outside the try block, so a failure there reaches the caller. A failure further on
// is put in Error with the group still added, and ExpandSharedFormula raises it for the cells that
// use the group.
TXLSReadII::TDisposition TXLSReadII::ReadSharedFormula(uint16_t id, const QByteArray& body) {
    if (FVersion < 5 || id == ridSHRFMLA5 || FGroups.size() >= 65536)
        return dDrop;
    TBiffCursor c(body, id);
    TFormulaGroup g;
    g.Id = id;
    g.Row1 = c.U16();
    g.Row2 = c.U16();
    g.Col1 = c.U8();
    g.Col2 = c.U8();
    try {
        if (id == ridTABLE) {
            g.Flags = c.U16();
            g.InRow1 = c.U16();
            g.InCol1 = c.U16();
            g.InRow2 = c.U16();
            g.InCol2 = c.U16();
        } else {
            if (id == ridSHRFMLA) {
                c.U16();  // reserved, uses
            } else {
                g.Flags = c.U16();
                c.U32();
            }
            g.Tokens = c.Bytes(c.U16());
            QByteArray rest = body.mid(c.Pos());
            if (FVersion == 5)
                Biff5ToBiff8(g.Tokens, rest);
            // Has to follow the BIFF5 conversion, as the callbacks take the sheet and name indexes
            // of BIFF8 tokens. The result is the number of bytes of rest that the tokens use; what
            // lies behind them is left out of Extra.
            const int extra = WalkFormulaTokens(
                g.Tokens, rest, [this](int ixti, bool nameX) { return CellSheetRef(ixti, nameX); },
                [this](int index) { return CellName(index); });
            g.Extra = rest.left(extra);
        }
    } catch (const Exception& e) {
        g.Error = e.Message();
    }
    FGroups.push_back(std::move(g));
    return dDrop;
}

// Searches from the newest group back. A group whose top left cell is the one asked for wins at
// once; otherwise the newest one whose range covers the cell is returned, or null. With A1:A9 read
// first and A5:A6 after it, A1 finds the first, A5 and A6 the second.
const TXLSReadII::TFormulaGroup* TXLSReadII::FindGroup(bool table, int row, int col) const {
    const TFormulaGroup* inside = nullptr;
    for (auto it = FGroups.rbegin(); it != FGroups.rend(); ++it) {
        if ((it->Id == ridTABLE) != table)
            continue;
        if (it->Row1 == row && it->Col1 == col)
            return &*it;
        if (!inside && row >= it->Row1 && row <= it->Row2 && col >= it->Col1 && col <= it->Col2)
            inside = &*it;
    }
    return inside;
}

void TXLSReadII::FlushFormula() {
    if (!FPending.Active)
        return;
    // Cleared before storing, so that a formula that throws is not flushed a second time.
    FPending.Active = false;
    // A direct read hands on the formula's result.
    if (FVersion >= 5 && !FManager.DirectRead) {
        try {
            StoreFormulaWithResult();
            return;
        } catch (const Exception& e) {
            Warn(QStringLiteral("%1; the formula of cell %2 of sheet \"%3\" is kept as its value only")
                     .arg(e.Message(), ColRowToRefStr(FPending.Col, FPending.Row), FWorksheet->Name));
        }
    }
    StoreFormulaValue();
}

void TXLSReadII::StoreFormulaValue() {
    const TPendingFormula& p = FPending;
    const uint8_t* r = p.Result;
    // The last two bytes are the top of a little-endian double, and FFFF there makes a NaN, so no
    // ordinary number is mistaken for another kind. Byte 0 then gives the kind and byte 2 the
    // value: 01 00 01 00 00 00 FF FF is the boolean TRUE.
    if (r[6] == 0xFF && r[7] == 0xFF) {
        switch (r[0]) {
        case 0: StoreString(p.Col, p.Row, p.XF, p.Text); break;
        case 1: PutBoolean(p.Col, p.Row, p.XF, r[2] != 0); break;
        case 2: PutError(p.Col, p.Row, p.XF, ErrorCodeToCellError(r[2])); break;
        case 3: StoreString(p.Col, p.Row, p.XF, QString()); break;
        default: break;
        }
    } else {
        double v;
        std::memcpy(&v, r, 8);
        PutFloat(p.Col, p.Row, p.XF, v);
    }
}

void TXLSReadII::StoreFormulaWithResult() {
    const TPendingFormula& p = FPending;
    TXLSCellMMU& cells = FWorksheet->Cells();
    TXLSFormulaHelper& h = cells.FormulaHelper();
    h.Clear();
    h.Col = p.Col;
    h.Row = p.Row;
    h.Style = p.XF;
    const uint8_t* r = p.Result;
    if (r[6] == 0xFF && r[7] == 0xFF) {
        switch (r[0]) {
        case 0: h.SetStringResult(p.Text); break;
        case 1: h.SetBooleanResult(r[2] != 0); break;
        case 2: h.SetErrorResult(ErrorCodeToCellError(r[2])); break;
        case 3: h.SetStringResult(QString()); break;
        default: throw Exception(QStringLiteral("unknown kind of result %1").arg(r[0]));
        }
    } else {
        double v;
        std::memcpy(&v, r, 8);
        h.SetFloatResult(v);
    }
    QByteArray tokens = p.Tokens, extra, rest = p.Rest;
    // Comes before the test for a group token and the walk, since both expect BIFF8 tokens.
    if (FVersion == 5)
        Biff5ToBiff8(tokens, rest);
    const uint8_t first = tokens.isEmpty() ? 0 : uint8_t(tokens[0]);
    if (tokens.size() == 5 && (first == TPtg::Exp || first == TPtg::Tbl)) {
        // A cell of a shared formula, an array formula or a data table.
        ExpandSharedFormula(h, tokens, extra);
    } else {
        const int n = WalkFormulaTokens(
            tokens, rest, [this](int ixti, bool nameX) { return CellSheetRef(ixti, nameX); },
            [this](int index) { return CellName(index); });
        extra = rest.left(n);
    }
    // Children of an array or data table, and the anchor of a data table, get no tokens of their
    // own: theirs are still the five bytes that pointed to the group.
    if (h.Form == xcftNormal || h.Form == xcftArray) {
        if (tokens.isEmpty())
            throw Exception(QStringLiteral("no tokens"));
        if (extra.isEmpty()) {
            h.SetPtgs(reinterpret_cast<const uint8_t*>(tokens.constData()), int(tokens.size()));
        } else {
            const QByteArray both = tokens + extra;
            h.SetPtgsAndData(reinterpret_cast<const uint8_t*>(both.constData()), int(tokens.size()), int(extra.size()));
        }
    }
    cells.StoreFormula();
}

void TXLSReadII::ExpandSharedFormula(TXLSFormulaHelper& h, QByteArray& tokens, QByteArray& extra) const {
    const TPendingFormula& p = FPending;
    const uint8_t first = uint8_t(tokens[0]);
    const int row = BodyU16(tokens, 1), col = BodyU16(tokens, 3);
    const TFormulaGroup* g = FindGroup(first == TPtg::Tbl, row, col);
    if (!g && first == TPtg::Tbl)
        throw Exception(QStringLiteral("the table at %1 is missing").arg(ColRowToRefStr(col, row)));
    if (!g)
        throw Exception(QStringLiteral("Fixup error in shared formula at C=%1,R=%2 (%3): the shared formula or "
                                       "array at %4 is missing")
                            .arg(p.Col)
                            .arg(p.Row)
                            .arg(ColRowToRefStr(p.Col, p.Row), ColRowToRefStr(col, row)));
    if (!g->Error.isEmpty())
        throw Exception(g->Error);
    // Just the top left cell of an array or table carries the range and the definition; the others
    // store the anchor's position. Each cell of a shared formula instead gets its own copy of the
    // tokens, adjusted to its row and column, while the group stays as read for the next cell.
    const bool anchor = p.Row == g->Row1 && p.Col == g->Col1;
    if (g->Id == ridSHRFMLA) {
        tokens = g->Tokens;
        extra = g->Extra;
        SharedTokensToCell(tokens, p.Row, p.Col);
    } else if (!anchor) {
        h.Form = g->Id == ridARRAY ? xcftArrayChild : xcftDataTableChild;
        h.AnchorCol = g->Col1;
        h.AnchorRow = g->Row1;
    } else {
        h.SetRef(g->Col1, g->Row1, g->Col2, g->Row2);
        h.HasRef = true;
        if (g->Id == ridARRAY) {
            h.Form = xcftArray;
            tokens = g->Tokens;
            extra = g->Extra;
        } else {
            h.Form = xcftDataTable;
            h.DataTableFlags = uint8_t(g->Flags);
            h.R1Row = g->InRow1;
            h.R1Col = uint16_t(g->InCol1);
            h.R2Row = g->InRow2;
            h.R2Col = uint16_t(g->InCol2);
        }
    }
}
