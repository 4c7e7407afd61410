// The cells of a worksheet into the cell store, or to the read-cell event of a direct read.
#include "spreadsheet/xlsx/XLSReadXLSX.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Days from the epoch of the date system to a calendar date; in the 1900
// system the serials before March 1900 count the day that never was.
double DateSerial(const QDate& d, bool date1904) {
    // In the 1904 system the first of January 1904 is day 0.
    if (date1904)
        return double(QDate(1904, 1, 1).daysTo(d));
    // 1 January 1900 is 2 days after the base and becomes 1; 28 February is 60 and becomes 59; 1
    // March is 61 and stays 61. The serial 60 is therefore never produced.
    const qint64 n = QDate(1899, 12, 30).daysTo(d);
    return double(n < 61 ? n - 1 : n);
}

}  // namespace

// Every field is overwritten, so nothing of an earlier master under the same index remains. The
// reference stays valid until the list is cleared, since entries of a std::map do not move when
// others are added.
TXLSSharedFormula& TXLSSharedFormulaList::Add(uint32_t si, int masterRow, int masterCol, const QString& formula,
                                              bool hasArea, int col1, int row1, int col2, int row2) {
    TXLSSharedFormula& f = FItems[si];
    f.MasterCol = masterCol;
    f.MasterRow = masterRow;
    if (hasArea) {
        // A reference written backwards, such as C5:A1, is turned into A1:C5, because Covers
        // expects the smaller column and row first.
        f.Col1 = std::min(col1, col2), f.Row1 = std::min(row1, row2), f.Col2 = std::max(col1, col2),
        f.Row2 = std::max(row1, row2);
    } else {
        f.Col1 = f.Col2 = masterCol, f.Row1 = f.Row2 = masterRow;
    }
    f.SetFormula(formula);
    return f;
}

const TXLSSharedFormula* TXLSSharedFormulaList::GetItems(uint32_t si) const {
    // Looked up with find: the index operator would create an empty entry for each index asked
    // for.
    const auto it = FItems.find(si);
    return it == FItems.end() ? nullptr : &it->second;
}

// Turns a style index of the file into one the style sheet has. An index equal to or above the
// count is noted for the sheet's warning and replaced by 0, the default format.
int TXLSReadXLSX::CellXF(uint32_t s) {
    if (s < uint32_t(FManager.StyleSheet().XFs().Count()))
        return int(s);
    ++FBadStyles;
    return 0;
}

// Locale-free; text that is no number gives 0, a number beyond the doubles
// the largest double of its sign, one too small to tell from 0 gives 0.
double TXLSReadXLSX::Number(const QString& text) const {
    // The usual short value is read from a copy on the stack; a character
    // beyond ASCII is no part of a number, as '?' is not.
    char small[64];
    const QStringView t = QStringView(text).trimmed();
    // Up to 63 characters fit; a longer text goes to the slower path below, which copies to the
    // heap.
    if (t.size() < qsizetype(sizeof small)) {
        qsizetype n = 0;
        for (const QChar ch : t)
            small[n++] = ch.unicode() < 0x80 ? char(ch.unicode()) : '?';
        const char* begin = small;
        // std::from_chars accepts a minus but no leading plus, so the plus is stepped over here
        // and removed in the slower path.
        const char* end = small + n;
        if (begin != end && *begin == '+')
            ++begin;
        double v = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, v);
        // The whole text must be used up, so "12abc" is not read as 12. Words such as "inf" or
        // "nan" do parse, but give 0 because the result is not finite. Whatever fails here is
        // tried again below, where overflow is told from plain bad text.
        if (ec == std::errc() && ptr == end)
            return std::isfinite(v) ? v : 0.0;
    }
    QByteArray s = text.trimmed().toLatin1();
    if (s.startsWith('+'))
        s.remove(0, 1);
    double v = 0;
    const char* end = s.constData() + s.size();
    const auto [ptr, ec] = std::from_chars(s.constData(), end, v);
    if (ptr != end)
        return 0.0;
    // std::from_chars reports too large and too small alike and leaves v unset, so the sign of the
    // exponent decides: "1e999" gives the largest double, "-1e999" its negative, and "1e-999"
    // gives 0.
    if (ec == std::errc::result_out_of_range) {
        const qsizetype e = std::max(s.lastIndexOf('e'), s.lastIndexOf('E'));
        const bool huge = e >= 0 && s.mid(e + 1).toLongLong() > 0;
        return huge ? (s.startsWith('-') ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max())
                    : 0.0;
    }
    return ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

bool TXLSReadXLSX::IsoToSerial(const QString& text, bool date1904, double& serial) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Without a hyphen there can be no date, so the text is tried as a time of day and gives a
    // fraction of a day: "18:00:00" is 0.75. The date system plays no part in it.
    if (!t.contains(u'-')) {
        const QTime tm = QTime::fromString(t, Qt::ISODateWithMs);
        if (!tm.isValid())
            return false;
        serial = tm.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return false;
        serial = DateSerial(d, date1904);
        return true;
    }
    // A text with a zone or offset is moved to UTC, while one without is taken as written and does
    // not depend on the machine's zone. In the 1900 system "2024-01-15T12:00:00" gives 45306.5;
    // with "+02:00" added the time used is 10:00.
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toUTC();
    serial = DateSerial(dt.date(), date1904) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// Stores one cell. The tests run from the most specific to the plainest: a formula of its own, a
// place in an array or data table area, inline text, no value, and last the value by its type.
void TXLSReadXLSX::ReadCell(const TXLSXReadCell& c) {
    TXLSCellMMU& cells = FSheet->Cells();
    const int xf = CellXF(c.Style);
    if (c.HasFormula) {
        StoreFormula(c, xf);
        return;
    }
    // An area is noted when its anchor is stored, so it is known only to cells that follow the
    // anchor in the file. With an array over A1:A3 anchored at A1, a value in A2 is stored as a
    // child pointing to A1, not as a plain value, even when it is empty. The first area that
    // covers the cell wins.
    for (const TFormulaArea& a : FFormulaAreas)
        if (c.Col >= a.Col1 && c.Col <= a.Col2 && c.Row >= a.Row1 && c.Row <= a.Row2 &&
            (c.Col != a.AnchorCol || c.Row != a.AnchorRow)) {
            TXLSFormulaHelper& h = cells.FormulaHelper();
            // The helper is one object reused for all formula cells of the store; clearing it
            // keeps fields of the previous cell out of this one.
            h.Clear();
            h.Col = c.Col;
            h.Row = c.Row;
            h.Style = xf;
            h.AnchorCol = a.AnchorCol;
            h.AnchorRow = a.AnchorRow;
            h.Form = a.DataTable ? xcftDataTableChild : xcftArrayChild;
            SetCachedResult(c);
            cells.StoreFormula();
            return;
        }
    // Handled before the test for an empty value, because inline text does not sit in Value. Value
    // is used only when the inline element gives no text.
    if (c.Type == 6) {  // inline string
        cells.StoreString(c.Col, c.Row, xf,
                          HeldText(c, c.Inline.Text.isEmpty() && c.HasValue ? c.Value : c.Inline.Text));
        return;
    }
    if (!c.HasValue || c.Value.isEmpty()) {
        // A text cell whose value is present but empty holds an empty string. Other cells without
        // a value become blanks, which still carry the format.
        if (c.Type == 5 && c.HasValue)
            cells.StoreString(c.Col, c.Row, xf, QString());
        else
            cells.SetBlank(c.Col, c.Row, xf);
        return;
    }
    switch (c.Type) {
    case 0: {
        // Only these three spellings, in either case, are true; any other text gives false and no
        // error.
        const QString v = c.Value.trimmed().toLower();
        cells.SetBoolean(c.Col, c.Row, xf,
                         v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("t"));
        break;
    }
    case 2: {
        double serial = 0;
        // A text that is no ISO date is kept as a string, so its content is not lost.
        if (IsoToSerial(c.Value, FManager.Date1904(), serial))
            cells.StoreFloat(c.Col, c.Row, xf, serial);
        else
            cells.StoreString(c.Col, c.Row, xf, HeldText(c, c.Value));
        break;
    }
    case 3: cells.SetError(c.Col, c.Row, xf, ErrorTextToCellError(c.Value.trimmed())); break;
    case 4: {
        bool ok = false;
        const int index = c.Value.trimmed().toInt(&ok);
        // An entry can be missing within the range too, hence the null test beside the bounds.
        if (!ok || index < 0 || index >= FManager.SST().Count() || !FManager.SST().GetItems(index))
            BadSharedString(c);
        // A shared string that is too long stops the read only here, when a cell names it; one
        // that no cell uses does no harm.
        CheckSharedLength(c, index);
        cells.StoreSSTIndex(c.Col, c.Row, xf, index);
        break;
    }
    case 5: cells.StoreString(c.Col, c.Row, xf, HeldText(c, c.Value)); break;
    default: cells.StoreFloat(c.Col, c.Row, xf, Number(c.Value)); break;
    }
}

// The values are those the cell store would hold; a cell without a value
// (a blank) is not handed over.
void TXLSReadXLSX::ReadCellEvent(const TXLSXReadCell& c) {
    // The event object is reused for every cell, so it is reset first. The handler is called at
    // most once for a cell. Formula areas are not consulted here: the cells an array covers are
    // handed over as plain values.
    TXLSEventCell& e = FManager.EventCell();
    e.Reset();
    e.SheetIndex = FSheet->Index;
    e.SheetName = FSheet->Name;
    e.Col = c.Col;
    e.Row = c.Row;
    e.Style = FManager.StyleSheet().XFs().GetItems(CellXF(c.Style));
    const bool empty = !c.HasValue || c.Value.isEmpty();
    if (c.HasFormula) {
        const QString text = EventFormulaText(c);
        if (!text.isEmpty())
            e.SetFormula(text);
        // A formula that was never calculated is still handed over, with an empty text as its
        // value. Inline text is exempt, as it is found in the switch below.
        if (empty && c.Type != 6) {
            e.SetString(QString());
            FManager.DoReadCellEvent();
            return;
        }
    } else if (c.Type == 6) {
        e.SetString(HeldText(c, c.Inline.Text.isEmpty() && c.HasValue ? c.Value : c.Inline.Text));
        FManager.DoReadCellEvent();
        return;
    } else if (empty) {
        if (c.Type != 5 || !c.HasValue)
            return;
        e.SetString(QString());
        FManager.DoReadCellEvent();
        return;
    }
    switch (c.Type) {
    case 0: {
        // The usual one-character value is decided without making a trimmed, lower-case copy; the
        // result is the same as that of the longer way.
        if (c.Value.size() == 1) {
            const char16_t v = c.Value[0].unicode();
            e.SetBoolean(v == u'1' || v == u't' || v == u'T');
            break;
        }
        const QString v = c.Value.trimmed().toLower();
        e.SetBoolean(v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("t"));
        break;
    }
    case 2: {
        double serial = 0;
        if (IsoToSerial(c.Value, FManager.Date1904(), serial))
            e.SetFloat(serial);
        else
            e.SetString(HeldText(c, c.Value));
        break;
    }
    case 3: {
        const TXc12CellError err = ErrorTextToCellError(c.Value.trimmed());
        // An unknown error text fails the read only as a formula's result, just as SetCachedResult
        // does; in a plain cell it is passed on as errUnknown.
        if (c.HasFormula && err == errUnknown)
            throw Exception(QStringLiteral("Invalid error value \"%1\" in cell %2")
                                .arg(c.Value.left(40), ColRowToRefStr(c.Col, c.Row)));
        e.SetError(err);
        break;
    }
    case 4: {
        bool ok = false;
        const int index = QStringView(c.Value).trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= FManager.SST().Count() || !FManager.SST().GetItems(index))
            BadSharedString(c);
        CheckSharedLength(c, index);
        // Grown once to the size of the whole table. The texts are not cleared between sheets, so
        // later sheets and repeated reads reuse them.
        if (FSharedTexts.size() <= size_t(index))
            FSharedTexts.resize(size_t(FManager.SST().Count()));
        QString& text = FSharedTexts[size_t(index)];
        // A null string means not decoded yet, which is different from a decoded empty text.
        if (text.isNull())
            text = FManager.SST().GetItemText(index);
        e.SetString(text);
        break;
    }
    case 5: e.SetString(HeldText(c, c.Value)); break;
    case 6: e.SetString(HeldText(c, c.Inline.Text.isEmpty() ? c.Value : c.Inline.Text)); break;
    default: e.SetFloat(Number(c.Value)); break;
    }
    FManager.DoReadCellEvent();
}

// A shared formula's dependent gets its master's text moved to it.
QString TXLSReadXLSX::EventFormulaText(const TXLSXReadCell& c) {
    // Types other than 3 carry their own text and pass through. An empty result tells
    // ReadCellEvent to set no formula, so the cell shows its value only.
    if (c.FormulaType != 3)
        return c.Formula;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The reference may be an area or a single cell. For "B2" the second test fills c1 and r1, and
    // the comma expression copies them to c2 and r2, which makes an area of one cell.
    const bool hasRef = !c.Ref.isEmpty() && (AreaStrToColRows(c.Ref, c1, r1, c2, r2) ||
                                             (RefStrToColRow(c.Ref, c1, r1) && (c2 = c1, r2 = r1, true)));
    if (!c.Formula.isEmpty()) {
        FSharedFormulas.Add(c.SharedIndex, c.Row, c.Col, c.Formula, hasRef, c1, r1, c2, r2);
        return c.Formula;
    }
    const TXLSSharedFormula* sf = FSharedFormulas.GetItems(c.SharedIndex);
    if (!sf || !sf->Covers(c.Col, c.Row))
        return QString();
    // With the master =A2*2 in C2, the cell C5 lies 0 columns and 3 rows away and gets =A5*2.
    return ShiftFormula(sf->Formula(), c.Col - sf->MasterCol, c.Row - sf->MasterRow);
}

// A cell that names a shared string the table lacks has no text to show:
// the read fails (the sheet's name is added by the caller).
void TXLSReadXLSX::BadSharedString(const TXLSXReadCell& c) {
    // At most 40 characters of the value are quoted, so a damaged cell can not blow up the
    // message.
    throw Exception(QStringLiteral("Cell %1 names shared string \"%2\", but the shared strings table has %3 entries")
                        .arg(ColRowToRefStr(c.Col, c.Row), c.Value.trimmed().left(40))
                        .arg(FManager.SST().Count()));
}

// A cell's text as the model holds it whole; one longer fails the read.
const QString& TXLSReadXLSX::HeldText(const TXLSXReadCell& c, const QString& text) {
    // A text of exactly the maximum length passes. The argument itself is returned, without a
    // copy, so the check can wrap the value inside the call that stores it.
    if (text.size() > TXc12DataSST::MaxTextLength)
        TextTooLong(c, text.size());
    return text;
}

void TXLSReadXLSX::TextTooLong(const TXLSXReadCell& c, qsizetype length) {
    throw Exception(QStringLiteral("Cell %1 holds a text of %2 characters, more than the %3 a workbook is read with")
                        .arg(ColRowToRefStr(c.Col, c.Row))
                        .arg(length)
                        .arg(TXc12DataSST::MaxTextLength));
}

// A cell naming a shared string whose text was too long to keep.
void TXLSReadXLSX::CheckSharedLength(const TXLSXReadCell& c, int index) {
    const auto found = FLongShared.find(index);
    if (found != FLongShared.end())
        TextTooLong(c, found->second);
}

// The text result of a formula as its cell record holds it whole; one longer fails the read.
const QString& TXLSReadXLSX::HeldResult(const TXLSXReadCell& c, const QString& text) {
    // This limit is separate from the one for cell texts, so a shared string short enough for a
    // cell can still be too long as a formula's result.
    if (text.size() > TXLSCellMMU::MaxFormulaResultLength)
        throw Exception(QStringLiteral("Cell %1 holds a formula result of %2 characters, more than the %3 a formula "
                                       "cell is read with")
                            .arg(ColRowToRefStr(c.Col, c.Row))
                            .arg(text.size())
                            .arg(TXLSCellMMU::MaxFormulaResultLength));
    return text;
}

// Sets only the result in the shared helper. The caller must have cleared it and filled in
// position, style and form before, and must call the store's StoreFormula afterwards.
void TXLSReadXLSX::SetCachedResult(const TXLSXReadCell& c) {
    TXLSFormulaHelper& h = FSheet->Cells().FormulaHelper();
    // A formula never calculated has no value to show: an empty text, not a made-up 0.
    if ((!c.HasValue || c.Value.isEmpty()) && c.Type != 6) {
        h.SetStringResult(QString());
        return;
    }
    switch (c.Type) {
    case 0: {
        const QString v = c.Value.trimmed().toLower();
        h.SetBooleanResult(v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("t"));
        break;
    }
    case 2: {
        double serial = 0;
        if (IsoToSerial(c.Value, FManager.Date1904(), serial))
            h.SetFloatResult(serial);
        else
            h.SetStringResult(HeldResult(c, c.Value));
        break;
    }
    case 3: {
        const TXc12CellError e = ErrorTextToCellError(c.Value.trimmed());
        // Thrown without the sheet's name, which ReadSheetData adds on the way out.
        if (e == errUnknown)
            throw Exception(QStringLiteral("Invalid error value \"%1\" in cell %2")
                                .arg(c.Value.left(40), ColRowToRefStr(c.Col, c.Row)));
        h.SetErrorResult(e);
        break;
    }
    case 4: {  // a shared string as the cached text
        bool ok = false;
        const int index = c.Value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= FManager.SST().Count() || !FManager.SST().GetItems(index))
            BadSharedString(c);
        CheckSharedLength(c, index);
        // HeldResult only passes its argument on, so its result has to be used within this same
        // statement and not kept in a reference.
        h.SetStringResult(HeldResult(c, FManager.SST().GetItemText(index)));
        break;
    }
    case 5: h.SetStringResult(HeldResult(c, c.Value)); break;
    case 6: h.SetStringResult(HeldResult(c, c.Inline.Text.isEmpty() ? c.Value : c.Inline.Text)); break;
    default: h.SetFloatResult(Number(c.Value)); break;
    }
}

// Fills the helper in steps: position and style, the form with its area or shared index, the text,
// the cached result. Only then is the record stored. Array, data table and shared formulas also
// leave notes behind for the cells that follow.
void TXLSReadXLSX::StoreFormula(const TXLSXReadCell& c, int xf) {
    TXLSFormulaHelper& h = FSheet->Cells().FormulaHelper();
    h.Clear();
    h.Col = c.Col;
    h.Row = c.Row;
    h.Style = xf;
    h.CalcFlags = c.CalcFlags;
    QString text = c.Formula;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const bool hasRef = !c.Ref.isEmpty() && (AreaStrToColRows(c.Ref, c1, r1, c2, r2) ||
                                             (RefStrToColRow(c.Ref, c1, r1) && (c2 = c1, r2 = r1, true)));
    switch (c.FormulaType) {
    case 1:
    case 2:
        h.Form = c.FormulaType == 1 ? xcftArray : xcftDataTable;
        if (c.FormulaType == 2) {
            // col and row serve only to test the two references; their values are not used.
            int col = 0, row = 0;
            h.DataTableFlags = c.TableFlags;
            // An input cell that is no cell reference is left out.
            if (RefStrToColRow(c.R1, col, row))
                h.SetR1Text(c.R1);
            if (RefStrToColRow(c.R2, col, row))
                h.SetR2Text(c.R2);
        }
        if (hasRef) {
            // Must come before the area is noted, since the entry takes its bounds from the
            // helper's parsed reference fields. Without a usable reference no area is noted, and
            // the cells that follow are stored as ordinary ones.
            h.SetRefText(c.Ref);
            FFormulaAreas.push_back(
                {int(h.RefCol1), int(h.RefRow1), int(h.RefCol2), int(h.RefRow2), c.Col, c.Row, c.FormulaType == 2});
        }
        break;
    case 3:
        if (!c.Formula.isEmpty()) {
            // The master; a later master with the same index replaces it.
            const TXLSSharedFormula& sf =
                FSharedFormulas.Add(c.SharedIndex, c.Row, c.Col, c.Formula, hasRef, c1, r1, c2, r2);
            // Kept with its area and index, to be written back as the master.
            h.SetRef(sf.Col1, sf.Row1, sf.Col2, sf.Row2);
            h.HasRef = true;
            // The helper's field is a signed 32-bit number, so a larger index is cut to its
            // maximum instead of turning negative.
            h.SharedIndex = int32_t(std::min<uint32_t>(c.SharedIndex, 0x7FFFFFFF));
        } else {
            // A dependent gets the master's formula moved to it; one outside
            // the master's area, or without a master, keeps its value only.
            const TXLSSharedFormula* sf = FSharedFormulas.GetItems(c.SharedIndex);
            // An unmatched dependent is stored as a formula cell with an empty text, and its
            // cached value is still set below.
            text.clear();
            if (sf && sf->Covers(c.Col, c.Row)) {
                text = ShiftFormula(sf->Formula(), c.Col - sf->MasterCol, c.Row - sf->MasterRow);
                h.SharedIndex = int32_t(std::min<uint32_t>(c.SharedIndex, 0x7FFFFFFF));
            }
        }
        h.Form = xcftNormal;
        break;
    default: h.Form = xcftNormal; break;
    }
    h.Formula = text;
    SetCachedResult(c);
    FSheet->Cells().StoreFormula();
}

// Copies the formula from left to right in one pass, rewriting only the words that are cell
// references. Moved by 1 column and 2 rows, A1+$B2 becomes B3+$B4: a part behind a $ stays. The
// text is not parsed as a formula, so each rule below exists to keep something that merely looks
// like a reference from being changed.
QString TXLSReadXLSX::ShiftFormula(const QString& formula, int dCol, int dRow) {
    if (dCol == 0 && dRow == 0)
        return formula;
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = formula[i];
        if (ch == u'"' || ch == u'\'') {
            // String literals and quoted sheet names pass unchanged ("" and '' escape).
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == ch) {
                    // A doubled quote is an escaped one and does not end the literal, so both
                    // characters are stepped over.
                    if (j + 1 < n && formula[j + 1] == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The closing quote is copied too. When it is missing, j equals n, mid stops at the
            // end of the text and the outer loop ends.
            out += formula.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (ch == u'[') {  // structured references pass unchanged
            const qsizetype j = formula.indexOf(u']', i);
            // Without a closing bracket the rest of the formula is copied as it is.
            const qsizetype end = j < 0 ? n : j + 1;
            out += formula.mid(i, end - i);
            i = end;
            continue;
        }
        // A word can start only at a letter or $ that does not continue another word. In 1E5 the E
        // follows a digit, so it is copied singly and E5 is not taken for a cell.
        if (!(ch == u'$' || ch.isLetter()) || (i > 0 && isWord(formula[i - 1]))) {
            out += ch;
            ++i;
            continue;
        }
        // A word: a cell reference when it is [$]letters[$]digits and no function name follows.
        qsizetype j = i;
        // A colon ends the word, so the two corners of A1:B2 are moved one by one, each by its own
        // $ signs.
        while (j < n && (isWord(formula[j]) || formula[j] == u'$'))
            ++j;
        const QString word = formula.mid(i, j - i);
        qsizetype k = 0;
        const bool absCol = k < word.size() && word[k] == u'$';
        if (absCol)
            ++k;
        const qsizetype colStart = k;
        while (k < word.size() && word[k].isLetter() && word[k].unicode() < 128)
            ++k;
        const qsizetype colLen = k - colStart;
        const bool absRow = k < word.size() && word[k] == u'$';
        if (absRow)
            ++k;
        const qsizetype rowStart = k;
        while (k < word.size() && word[k].isDigit() && word[k].unicode() < 128)
            ++k;
        // The pattern must cover the whole word, so names such as A1.x fall out. A following
        // parenthesis marks a function, as in LOG10(, and a following exclamation mark a sheet
        // name, as in Q1!; neither is moved.
        const bool isRef = colLen >= 1 && colLen <= 3 && k > rowStart && k == word.size() &&
                           !(j < n && formula[j] == u'(') && !(j < n && formula[j] == u'!');
        int col = 0, row = 0;
        if (isRef) {
            for (qsizetype p = colStart; p < colStart + colLen; ++p)
                col = col * 26 + (word[p].toUpper().unicode() - 'A' + 1);
            bool ok = false;
            row = word.mid(rowStart, k - rowStart).toInt(&ok);
            // A word of the right shape that lies outside the sheet before any move, such as XFE1
            // or A0, is no cell but a name, and is copied. A row number too long for an int fails
            // the conversion and ends here too.
            if (!ok || col > 16384 || row < 1 || row > 1048576) {
                out += word;
                i = j;
                continue;
            }
            if (!absCol)
                col += dCol;
            if (!absRow)
                row += dRow;
            // Tested again after the move: A1 moved one column to the left has no cell to name.
            // Only a relative part can get here out of range.
            if (col < 1 || col > 16384 || row < 1 || row > 1048576) {
                out += QStringLiteral("#REF!");
            } else {
                QString letters;
                // The reverse of the loop above, from the last letter to the first. Taking 1 off
                // first makes up for the missing zero digit: 28 gives B, then 1 gives A, so AB.
                for (int v = col; v > 0; v = (v - 1) / 26)
                    letters.prepend(QChar(u'A' + (v - 1) % 26));
                out += (absCol ? QStringLiteral("$") : QString()) + letters +
                       (absRow ? QStringLiteral("$") : QString()) + QString::number(row);
            }
        } else {
            out += word;
        }
        i = j;
    }
    return out;
}
