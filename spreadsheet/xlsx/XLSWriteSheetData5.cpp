/*
 * Supplies the rows, cells and columns of one sheet to the XML element model, which pulls them
 * through callbacks until more comes back false. BindEvents picks the source: the cell store,
 * walked row by row after a scan for shared formulas, or, for a direct-write sheet, a handler that
 * fills the manager's event cell one cell at a time. A direct-write sheet can also skip most of
 * the element model and have its rows formatted straight into bytes; cells that route does not
 * take are handed back to the model. The number formatting is shared by all these routes.
 */
#include "spreadsheet/xlsx/XLSWriteSheetData5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSErrorSink.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/package/xpgPBytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Ordinals of the cell types.
enum : uint8_t { ctBoolean = 0, ctNumber = 1, ctError = 3, ctShared = 4, ctString = 5, ctInline = 6 };

}  // namespace

// Writes the shortest digits that read back as value and returns the end; no closing zero is
// added, and out needs XlsxNumberCharsMax bytes. Exponents from -4 to 14 give plain notation and
// the rest an E form: 1500 stays 1500, while 1e15 becomes 1E15. Zero, negative zero, infinity and
// NaN all give 0, so a caller that wants an error for the last two must test for them first.
char* XlsxWriterNumberChars(double value, char* out) {
    if (value == 0 || !std::isfinite(value)) {
        *out = '0';
        return out + 1;
    }
    char buf[64];
    // With no precision given, to_chars yields the shortest form, such as 1.5e+03 for 1500. It
    // sets no closing zero, which strchr and atoi below need.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    *r.ptr = 0;
    const char* e = std::strchr(buf, 'e');
    const int exp10 = std::atoi(e + 1);
    const bool negative = buf[0] == '-';
    // The shortest digits that read back as the value, without the point.
    char digits[32];
    int count = 0;
    for (const char* p = buf + (negative ? 1 : 0); p < e; ++p)
        if (*p != '.')
            digits[count++] = *p;
    char* o = out;
    if (negative)
        *o++ = '-';
    auto put = [&o](const char* from, int n) {
        std::memcpy(o, from, size_t(n));
        o += n;
    };
    if (exp10 >= -4 && exp10 < 15) {
        if (exp10 >= 0) {
            // The digits end before the point: 1500 has the digits 15 and the exponent 3, so two
            // zeros are added.
            if (count <= exp10 + 1) {
                put(digits, count);
                o = std::fill_n(o, exp10 + 1 - count, '0');
            } else {
                // The point falls among the digits: 12.5 has the digits 125 and the exponent 1, so
                // two digits go before it and one after.
                put(digits, exp10 + 1);
                *o++ = '.';
                put(digits + exp10 + 1, count - exp10 - 1);
            }
        } else {
            put("0.", 2);
            // 0.00025 has the digits 25 and the exponent -4, so three zeros stand between the
            // point and the digits.
            o = std::fill_n(o, -exp10 - 1, '0');
            put(digits, count);
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            put(digits + 1, count - 1);
        }
        *o++ = 'E';
        o = std::to_chars(o, out + XlsxNumberCharsMax, exp10).ptr;
    }
    return o;
}

QString XlsxWriterNumberText(double value) {
    char out[XlsxNumberCharsMax];
    return QString::fromLatin1(out, XlsxWriterNumberChars(value, out) - out);
}

TXLSWriteSheetData::TXLSWriteSheetData(TXc12DataWorksheet& sheet, TCT_SheetData& sheetData)
    : FSheet(sheet), FCells(sheet.Cells()), FSheetData(sheetData) {}

// The callbacks hold a pointer to this object and must not outlast it. The sheet data therefore
// has to be alive still when this runs.
TXLSWriteSheetData::~TXLSWriteSheetData() {
    FSheetData.OnWriteRows = nullptr;
    FSheetData.OnWriteRow = nullptr;
    FSheetData.Row->OnWriteCell = nullptr;
}

// Manager must be set before this call, since the source is chosen here once; without a manager
// the cell store is used. The column index goes back to 0 as well, so WriteColumn starts from the
// first column.
void TXLSWriteSheetData::BindEvents() {
    FColumnIndex = 0;
    if (Manager && Manager->IsDirectWriteSheet(FSheet.Index)) {
        TXLSEventCell& e = Manager->EventCell();
        e.SheetIndex = FSheet.Index;
        e.SheetName = FSheet.Name;
        e.Reset();
        e.Stopped = false;
        // No row has been begun, so no first cell is waiting for WriteEventCell.
        FPendingEventCell = false;
        if (Manager->DirectWriteBytes)
            FSheetData.OnWriteRows = [this](TXpgWriteXML& writer) { WriteEventRows(writer); };
        FSheetData.OnWriteRow = [this](TCT_Row& row, bool& more) { WriteEventRow(row, more); };
        FSheetData.Row->OnWriteCell = [this](TCT_Cell& cell, bool& more) { WriteEventCell(cell, more); };
        return;
    }
    FSheetData.OnWriteRows = nullptr;
    FSheetData.OnWriteRow = [this](TCT_Row& row, bool& more) { WriteRow(row, more); };
    FSheetData.Row->OnWriteCell = [this](TCT_Cell& cell, bool& more) { WriteCell(cell, more); };
    // The scan moves the same cursor that WriteRow and WriteCell use, so it comes first and the
    // row iteration is set up anew after it.
    FindSharedMasters();
    FCells.SetIterateRows(-1);
}

// Notes for each shared index the cell and area of its master: a normal formula held as text, with
// an area of its own. WriteFormula looks the group up here to decide between a shared formula and
// the full text, so this must be complete before the first cell is written.
void TXLSWriteSheetData::FindSharedMasters() {
    FShared.clear();
    if (!FCells.BeginIterate(0))
        return;
    while (FCells.Next()) {
        const TXLSCellItem item = FCells.CurrentCell();
        if (TXLSCellMMU::GetCellType(item) < xctFloatFormula)
            continue;
        FCells.LoadFormula(item);
        const TXLSFormulaHelper& h = FCells.FormulaHelper();
        if (h.SharedIndex < 0 || !h.HasRef || h.Form != xcftNormal || h.HasPtgs() || h.Formula.isEmpty())
            continue;
        TSharedArea& a = FShared[h.SharedIndex];
        // The old count is read before the entry is replaced, so a second cell claiming the same
        // index brings Masters to 2. WriteFormula then shares nothing in that group, and it no
        // longer matters whose area was kept.
        a = {FCells.CurrentCol(), FCells.CurrentRow(), h.RefCol1,    int(h.RefRow1),
             h.RefCol2,           int(h.RefRow2),      a.Masters + 1};
    }
}

void TXLSWriteSheetData::WriteRow(TCT_Row& row, bool& more) {
    more = FCells.NextRow();
    if (!more)
        return;
    // Called once for each row given, before its fields and cells are filled in.
    if (OnRowWritten)
        OnRowWritten();
    row.Clear();
    row.R = uint32_t(FCells.CurrentRow() + 1);
    // A row without a record is still written, with nothing but its number and cells.
    if (const uint8_t* rec = FCells.CurrentRowRecord()) {
        const TXLSRowRecord r = ReadRowRecord(rec);
        // 0xFFFF marks a row without a height of its own. Other heights are in twentieths of a
        // point, so 300 becomes 15.
        if (r.Height != 0xFFFF)
            row.Ht = r.Height / 20.0;
        row.Hidden = r.Flags & 0x01;
        row.CustomHeight = r.Flags & 0x02;
        row.Collapsed = r.Flags & 0x04;
        row.ThickTop = r.Flags & 0x08;
        row.ThickBot = r.Flags & 0x10;
        row.Ph = r.Flags & 0x20;
        row.OutlineLevel = r.OutlineLevel;
        if (r.Style != 0) {
            row.CustomFormat = true;
            row.S = r.Style;
        }
    }
    // WriteCell reads the row through this cursor next, so it has to stand before the first cell.
    FCells.ResetColumnCursor();
}

// Sets only the fields the cell's type needs, so the element must arrive without those of the cell
// before. A blank cell still gets its reference and style, which keeps the format of empty cells.
void TXLSWriteSheetData::WriteCell(TCT_Cell& cell, bool& more) {
    more = FCells.NextInRow();
    if (!more)
        return;
    const TXLSCellItem item = FCells.CurrentCell();
    cell.R = ColRowToRefStr(FCells.CurrentCol(), FCells.CurrentRow());
    const int xf = TXLSCellMMU::GetXFIndex(item);
    if (xf > 0)
        cell.S = uint32_t(xf);
    // The low five bits tell how the value is stored, and several such kinds can map to one cell
    // type: both xckSST16 and xckSST32 are strings.
    const int kind = item.Kind & 0x1F;
    switch (TXLSCellMMU::KindToCellType(kind)) {
    case xctBlank:
    case xctNone: break;
    case xctBoolean:
        cell.V = TXLSCellMMU::GetBoolean(item) ? QStringLiteral("1") : QStringLiteral("0");
        cell.T = ctBoolean;
        break;
    case xctError:
        cell.V = CellErrorToErrorText(TXLSCellMMU::GetError(item));
        cell.T = ctError;
        break;
    case xctString:
        if (kind != xckSST16 && kind != xckSST32)
            throw Exception(QStringLiteral("Invalid string XLate"));
        // The value is the index into the shared strings, not the text itself.
        cell.V = QString::number(TXLSCellMMU::GetSSTIndex(item));
        cell.T = ctShared;
        break;
    case xctFloat: {
        if (kind < xckInt8 || kind > xckFloat64)
            throw Exception(QStringLiteral("Invalid float XLate"));
        const double v = TXLSCellMMU::GetFloat(item);
        if (std::isfinite(v)) {
            cell.V = XlsxWriterNumberText(v);
        } else {
            // A package has no text for infinity or NaN; the sheet shows #NUM!.
            cell.V = QStringLiteral("#NUM!");
            cell.T = ctError;
        }
        break;
    }
    case xctFloatFormula:
        WriteFormula(item, cell);
        cell.V = XlsxWriterNumberText(TXLSCellMMU::GetFormulaFloat(item));
        break;
    case xctStringFormula:
        WriteFormula(item, cell);
        cell.V = TXLSCellMMU::GetFormulaString(item);
        // Marks the value as there even when the text result is empty.
        cell.VPresent = true;
        cell.T = ctString;
        break;
    case xctBooleanFormula:
        WriteFormula(item, cell);
        cell.V = TXLSCellMMU::GetFormulaBoolean(item) ? QStringLiteral("1") : QStringLiteral("0");
        cell.T = ctBoolean;
        break;
    case xctErrorFormula:
        // The error text below comes from the formula helper, which this call loads, so the two
        // must keep their order.
        WriteFormula(item, cell);
        cell.V = FCells.FormulaHelper().GetResultErrorText();
        cell.T = ctError;
        break;
    }
}

static bool IsHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Looks for seven characters in the form of _x000D_: a reader would decode them as an escape and
// change the text. The bound keeps s[i + 6] inside the text, and a text shorter than seven
// characters gives false.
static bool HasEscapeShape(const QString& text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0, n = text.size(); i + 6 < n; ++i)
        if (s[i] == u'_' && s[i + 1] == u'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) && IsHex(text[i + 4]) &&
            IsHex(text[i + 5]) && s[i + 6] == u'_')
            return true;
    return false;
}

namespace {

// Whether the handler's cell lies beyond the last one written. One that does
// not is error 1005, which raises unless the error manager's handler takes
// it; the cell is then skipped.
bool SyncDirectCell(TXc12Manager& manager) {
    if (manager.SyncEventCellPosition())
        return true;
    XLSErrorManagerError(manager.ErrorManager(), QString(), 1005);
    // The refused cell's content must not be left standing when the handler is asked again.
    manager.EventCell().Clear();
    return false;
}

// The next cell of the row the handler gives that can be written; false at
// the end of the row.
bool NextDirectCell(TXc12Manager& manager) {
    // Ends when the handler leaves the event cell inactive; a cell refused for its position is
    // passed over and the next one asked for.
    do {
        manager.DoWriteCellEvent(false);
        if (!manager.EventCell().IsActive())
            return false;
    } while (!SyncDirectCell(manager));
    return true;
}

}  // namespace

// The row is numbered by its first cell, which the handler may place on a
// later row: rows without cells are never written.
void TXLSWriteSheetData::WriteEventRow(TCT_Row& row, bool& more) {
    // Each row takes two events: the one with true opens the row, the one with false asks for its
    // first cell. The event cell being inactive after either ends the sheet. When the first cell
    // is refused, both events are raised again.
    TXLSEventCell& e = Manager->EventCell();
    do {
        Manager->DoWriteCellEvent(true);
        more = e.IsActive();
        if (!more)
            return;
        Manager->DoWriteCellEvent(false);
        more = e.IsActive();
        if (!more)
            return;
    } while (!SyncDirectCell(*Manager));
    if (OnRowWritten)
        OnRowWritten();
    row.Clear();
    row.R = uint32_t(e.Row + 1);
    // The first cell had to be fetched to learn the row number. This flag makes WriteEventCell
    // write it before asking for another, or it would be lost.
    FPendingEventCell = true;
}

void TXLSWriteSheetData::WriteEventCell(TCT_Cell& cell, bool& more) {
    TXLSEventCell& e = Manager->EventCell();
    if (FPendingEventCell) {
        FPendingEventCell = false;
    } else if (!NextDirectCell(*Manager)) {
        more = false;
        return;
    }
    more = true;
    FillEventCell(cell);
    // Cleared only once FillEventCell has read it, so that the handler's next cell does not start
    // with this one's value.
    e.Clear();
}

namespace {

using xpgbytes::Put;

// Bytes written at a cursor into room made beforehand.
template <qsizetype N>
inline char* Lit(char* p, const char (&literal)[N]) {
    std::memcpy(p, literal, N - 1);
    return p + N - 1;
}
// Ten characters hold the largest uint32_t, 4294967295, so the conversion cannot run out of room
// as long as the caller has made that much.
inline char* UInt(char* p, uint32_t v) { return std::to_chars(p, p + 10, v).ptr; }

// Column letters and row number of a cell on the sheet.
inline char* Ref(char* p, int col, uint32_t row1) {
    // Columns count from 0: 0 to 25 give A to Z, and 26 to 701 give AA to ZZ, where the first
    // letter counts from 1, hence the 'A' - 1.
    if (col < 26) {
        *p++ = char('A' + col);
    } else if (col < 702) {
        *p++ = char('A' - 1 + col / 26);
        *p++ = char('A' + col % 26);
    } else {
        // Three letters start at 702, which gives AAA. Column 16383 leaves 15681 after taking off
        // 702, and that splits into 23, 5 and 3, so XFD.
        const int b = (col - 702) / 676;
        const int c = (col - 702 - 676 * b) / 26;
        *p++ = char('A' + b);
        *p++ = char('A' + c);
        *p++ = char('A' + (col - 702) % 26);
    }
    return UInt(p, row1);
}

// Room for a cell's bytes beside its text: tags, reference, style, type, a number.
constexpr qsizetype CellRoom = 160;

}  // namespace

// The rows of a direct-write sheet in the element model's layout, the row
// and its cells formatted into one reused buffer.
void TXLSWriteSheetData::WriteEventRows(TXpgWriteXML& writer) {
    // Writes the whole sheet in one call, so no pending flag is needed: a row's first cell simply
    // stays in the event cell until the inner loop puts it.
    TXLSEventCell& e = Manager->EventCell();
    TCT_Cell& cell = *FSheetData.Row->Cell;
    QByteArray& out = FRowBytes;
    for (;;) {
        Manager->DoWriteCellEvent(true);
        if (!e.IsActive())
            return;
        Manager->DoWriteCellEvent(false);
        if (!e.IsActive())
            return;
        if (!SyncDirectCell(*Manager))
            continue;
        if (OnRowWritten)
            OnRowWritten();
        if (e.Row == -1)
            continue;  // as the element model: a row numbered 0 is not written, nor is its first cell
        // Room is made first, the cursor writes into it, and the size is then cut back to what was
        // written.
        out.resize(CellRoom);
        char* p = Lit(out.data(), "<row r=\"");
        p = UInt(p, uint32_t(e.Row + 1));
        p = Lit(p, "\" >\r");
        out.resize(p - out.constData());
        for (;;) {
            if (!PutEventCell(out)) {
                // The model writes to the writer directly, so the bytes gathered so far must go
                // out first, or the cells would change places.
                writer.WriteRaw(out);
                out.resize(0);
                cell.Clear();
                FillEventCell(cell);
                // The count has to be brought up to date before IsAssigned is asked; a cell that
                // got no content then gives no element.
                cell.CountAssigned();
                if (cell.IsAssigned())
                    TXPGBase::WriteChild(writer, cell, QStringLiteral("c"));
                cell.Clear();
            }
            e.Clear();
            if (!NextDirectCell(*Manager))
                break;
        }
        Put(out, "</row>\r");
        writer.WriteRaw(out);
    }
}

// Appends the event cell as the element model writes it, or returns false for
// a cell it leaves to the model (formulas, positions off the sheet).
bool TXLSWriteSheetData::PutEventCell(QByteArray& out) {
    // True means the cell is dealt with, which includes one without a value that adds nothing.
    // False means out is untouched and the caller must send the cell through the model, so each
    // refusal has to come before the first byte is appended.
    const TXLSEventCell& e = Manager->EventCell();
    const TXLSCellType type = e.GetCellType();
    if (type == xctNone || type == xctBlank)
        return true;
    // The limits are those of a sheet, XFD1048576 being its last cell. Within them a reference
    // takes at most ten characters, which the fixed room and the three letters of Ref rely on.
    if (e.IsFormula() || e.Col < 0 || e.Col > 16383 || e.Row < 0 || e.Row > 1048575)
        return false;
    const char* t;
    QString text;
    char number[XlsxNumberCharsMax];
    // -1 stands for not set, here and in sst. If both stay so, the value is in text and is
    // appended with escaping further down.
    qsizetype numberSize = -1;
    int sst = -1;
    bool preserve = false;
    switch (type) {
    case xctBoolean:
        t = "b";
        number[0] = e.GetBoolean() ? '1' : '0';
        numberSize = 1;
        break;
    case xctError:
        t = "e";
        text = CellErrorToErrorText(TXc12CellError(e.GetError()));
        if (text.isEmpty())
            return false;
        break;
    case xctString:
        text = e.GetString();
        // The same split as in FillEventCell; the two must stay alike for a cell to be stored the
        // same way by either route.
        if (text.isEmpty() || HasEscapeShape(text)) {
            t = "s";
            sst = Manager->SST().Add(text);
        } else {
            t = "inlineStr";
            // Without the preserve mark a reader may drop spaces at the ends of the text.
            preserve = text.front().isSpace() || text.back().isSpace();
        }
        break;
    case xctFloat: {
        const double v = e.GetFloat();
        if (std::isfinite(v)) {
            t = nullptr;
            numberSize = XlsxWriterNumberChars(v, number) - number;
        } else {
            t = "e";
            text = QStringLiteral("#NUM!");
        }
        break;
    }
    default: return false;
    }
    // The resize can move the buffer, so the cursor is taken from it afterwards, at the old end.
    const qsizetype at = out.size();
    out.resize(at + CellRoom);
    char* p = Lit(out.data() + at, "<c r=\"");
    p = Ref(p, e.Col, uint32_t(e.Row + 1));
    p = Lit(p, "\" ");
    if (e.Style && e.Style->Index > 0) {
        p = Lit(p, "s=\"");
        p = UInt(p, uint32_t(e.Style->Index));
        p = Lit(p, "\" ");
    }
    // A finite number carries no type, since a cell without one is read as a number.
    if (t) {
        p = Lit(p, "t=\"");
        const size_t n = std::strlen(t);
        std::memcpy(p, t, n);
        p = Lit(p + n, "\" ");
    }
    p = Lit(p, ">\r");
    if (sst >= 0 || numberSize >= 0) {
        p = Lit(p, "<v>");
        if (sst >= 0)
            p = UInt(p, uint32_t(sst));
        else {
            std::memcpy(p, number, size_t(numberSize));
            p += numberSize;
        }
        p = Lit(p, "</v>\r</c>\r");
        out.resize(p - out.constData());
        return true;
    }
    if (type == xctString)
        p = preserve ? Lit(p, "<is>\r<t xml:space=\"preserve\" >") : Lit(p, "<is>\r<t>");
    else
        p = Lit(p, "<v>");
    // The text has no length limit and does not fit the fixed room, so it is appended to the array
    // itself. The size must first be cut to the bytes written, and p is not to be used after this.
    out.resize(p - out.constData());
    TXpgWriteXML::AppendText(out, text);
    if (type == xctString)
        Put(out, "</t>\r</is>\r</c>\r");
    else
        Put(out, "</v>\r</c>\r");
    return true;
}

// A cell the handler left without a value is not written.
void TXLSWriteSheetData::FillEventCell(TCT_Cell& cell) {
    const TXLSEventCell& e = Manager->EventCell();
    const TXLSCellType type = e.GetCellType();
    if (type == xctNone || type == xctBlank)
        return;
    cell.R = ColRowToRefStr(e.Col, e.Row);
    if (e.Style && e.Style->Index > 0)
        cell.S = uint32_t(e.Style->Index);
    // The file holds formulas without the leading equals sign, so =A1+1 is stored as A1+1.
    if (e.IsFormula() && !e.GetFormula().isEmpty()) {
        const QString f = e.GetFormula();
        cell.F->Content = f.startsWith(u'=') ? f.mid(1) : f;
    }
    switch (type) {
    case xctBoolean:
    case xctBooleanFormula:
        cell.V = e.GetBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        cell.T = ctBoolean;
        break;
    case xctError:
    case xctErrorFormula:
        cell.V = CellErrorToErrorText(TXc12CellError(e.GetError()));
        cell.T = ctError;
        break;
    case xctString: {
        // An inline string, so that the shared strings do not grow with the
        // sheet; an empty text, and one shaped like the _xHHHH_ escape, go to
        // the shared strings, which every reader takes back as they were.
        const QString text = e.GetString();
        if (text.isEmpty() || HasEscapeShape(text)) {
            cell.V = QString::number(Manager->SST().Add(text));
            cell.T = ctShared;
            break;
        }
        TCT_Xstring& t = *cell.Is->T;
        t.Content = text;
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
            t.SetXml_space(QStringLiteral("preserve"));
        t.AssignedFlags |= TXPGBase::Present;
        cell.T = ctInline;
        break;
    }
    case xctStringFormula:
        cell.V = e.GetString();
        cell.VPresent = true;
        cell.T = ctString;
        break;
    // Numbers, plain or as the result of a formula, end up here; a finite one is left without a
    // type.
    default: {
        const double v = e.GetFloat();
        if (std::isfinite(v)) {
            cell.V = XlsxWriterNumberText(v);
        } else {
            cell.V = QStringLiteral("#NUM!");
            cell.T = ctError;
        }
        break;
    }
    }
}

void TXLSWriteSheetData::WriteFormula(const TXLSCellItem& item, TCT_Cell& cell) {
    // The formula is loaded from the cursor and not from item, so item must be the cell the cursor
    // stands on.
    Q_ASSERT(item.Data == FCells.CurrentCell().Data);
    FCells.LoadCurrentFormula();
    const TXLSFormulaHelper& h = FCells.FormulaHelper();
    TCT_CellFormula& f = *cell.F;
    // SetT takes 1 for an array, 2 for a data table and 3 for a shared formula. An array goes on
    // to the text below, while a data table is described by its flags and input cells and returns
    // at once.
    switch (h.Form) {
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild: return;  // a value only: the formula is its anchor's
    case xcftArray:
        f.SetT(1);
        if (h.HasRef)
            f.SetRef(h.GetRefText());
        break;
    case xcftDataTable:
        f.SetT(2);
        if (h.HasRef)
            f.SetRef(h.GetRefText());
        if (h.DataTableFlags & 0x08)
            f.SetDt2D(true);
        if (h.DataTableFlags & 0x04)
            f.SetDtr(true);
        if (h.DataTableFlags & 0x10)
            f.SetDel1(true);
        if (h.DataTableFlags & 0x20)
            f.SetDel2(true);
        if (!h.GetR1Text().isEmpty())
            f.SetR1(h.GetR1Text());
        if (!h.GetR2Text().isEmpty())
            f.SetR2(h.GetR2Text());
        return;
    default: break;
    }
    QString text = h.Formula;
    if (h.HasPtgs()) {
        // Tokens of an .xls workbook, or compiled ones: written as their text.
        const QByteArray held(reinterpret_cast<const char*>(h.Ptgs()), h.PtgsSize());
        // A formula that cannot be turned into text costs the cell only its formula, because
        // WriteCell sets the value after this returns. With no FormulaText set, the text stays
        // empty and no content is given.
        try {
            text = FormulaText ? FormulaText(held, FSheet.Index) : QString();
        } catch (const Exception& e) {
            if (OnWarning)
                OnWarning(QStringLiteral("The formula of cell %1 of sheet \"%2\" is written as its value only: %3")
                              .arg(ColRowToRefStr(FCells.CurrentCol(), FCells.CurrentRow()), FSheet.Name, e.Message()));
            return;
        }
    }
    if (h.Form == xcftNormal && h.SharedIndex >= 0 && !h.HasPtgs()) {
        // Written as shared while the group still has its one master and the cell lies in its area.
        const auto it = FShared.find(h.SharedIndex);
        const int col = FCells.CurrentCol(), row = FCells.CurrentRow();
        // The master gets the area, the index and its text; other cells of the area get the index
        // alone. With a master in B2 and the area B2:B10, B5 is written with just the index, while
        // C5 with the same index falls through to its full text, as does the whole group when it
        // has two masters.
        if (it != FShared.end() && it->second.Masters == 1) {
            const TSharedArea& a = it->second;
            if (a.Col == col && a.Row == row) {
                f.SetT(3);
                f.SetRef(h.GetRefText());
                f.SetSi(uint32_t(h.SharedIndex));
            } else if (col >= a.Col1 && col <= a.Col2 && row >= a.Row1 && row <= a.Row2) {
                f.SetT(3);
                f.SetSi(uint32_t(h.SharedIndex));
                return;
            }
        }
    }
    if (!text.isEmpty())
        f.Content = text.startsWith(u'=') ? text.mid(1) : text;
}

// With a null col this only tells whether a column entry is left and does not move on; with one it
// fills it and steps to the next.
void TXLSWriteSheetData::WriteColumn(TCT_Col* col, bool& more) {
    TXc12Columns& cols = FSheet.Columns();
    more = FColumnIndex < cols.Count();
    if (!more || !col)
        return;
    const TXc12Column* c = cols.GetItems(FColumnIndex++);
    // The model counts columns from 0 and the file from 1, both ends included: 0 to 2 becomes 1 to
    // 3.
    col->SetMin(uint32_t(c->Min + 1));
    col->SetMax(uint32_t(c->Max + 1));
    col->SetWidth(c->Width);
    // Style 0 is what a column has without the attribute, so it is left out.
    if (c->Style && c->Style->Index > 0)
        col->SetStyle(uint32_t(c->Style->Index));
    if (c->Flags & 0x01)
        col->SetHidden(true);
    if (c->Flags & 0x02)
        col->SetBestFit(true);
    if (c->Flags & 0x04)
        col->SetCustomWidth(true);
    if (c->Flags & 0x08)
        col->SetPhonetic(true);
    if (c->Flags & 0x10)
        col->SetCollapsed(true);
    if (c->OutlineLevel > 0)
        col->SetOutlineLevel(uint32_t(c->OutlineLevel));
}
