// The objects of a sheet that the model owns: pane and selections of the first
// view, merged cells, conditional formats, hyperlinks and the filter.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"

#include <cmath>

using namespace biffwrite;

namespace {

// The file moniker of a hyperlink: the leading "..\" (or "../") become the
// up-level count; the path goes in 8 bits and again in UTF-16.
void PutFileMoniker(QByteArray& b, const QString& address) {
    static const char fileClsid[] = "\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";
    QString path = address;
    uint16_t up = 0;
    // For "..\..\a\b.xls" the count is 2 and the path left is "a\b.xls".
    while (path.startsWith(QLatin1String("..\\")) || path.startsWith(QLatin1String("../"))) {
        path.remove(0, 3);
        ++up;
    }
    // The length is given explicitly because the id contains zero bytes, at which a plain string
    // append would stop.
    b.append(fileClsid, 16);
    Put16(b, up);
    QByteArray ansi;
    // Characters outside ASCII become "_" in the 8-bit path; the UTF-16 copy below keeps them.
    for (QChar ch : path)
        ansi.append(ch.unicode() < 0x80 ? char(ch.unicode()) : '_');
    Put32(b, uint32_t(ansi.size() + 1));
    b.append(ansi);
    b.append('\0');
    b.append("\xFF\xFF\xAD\xDE", 4);
    b.append(QByteArray(20, '\0'));
    // A size of zero says that no UTF-16 path follows.
    if (path.isEmpty()) {
        Put32(b, 0);
        return;
    }
    // The size covers the 4-byte length, the word 3 and the characters, which have no closing
    // zero. The 5 characters of "a.xls" give 16 and then 10.
    Put32(b, uint32_t(2 * path.size() + 6));
    Put32(b, uint32_t(2 * path.size()));
    Put16(b, 3);
    for (QChar ch : path)
        Put16(b, ch.unicode());
}

// HLINK: the area, the standard link class id and a hyperlink object with
// the display text, the moniker of a URL or file, a network path, and the
// place in the workbook, each when given.
QByteArray HlinkBody(const TXc12Hyperlink& h, const QString& sheet) {
    static const char linkClsid[] = "\xD0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B";
    static const char urlClsid[] = "\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B";
    // A link with only a location counts as one within the workbook, whatever its type. A link of
    // type 4 may hold its place in the address instead, which is then written as the location.
    const bool inBook = h.Type == 4 || (h.Address.isEmpty() && !h.Location.isEmpty());
    const QString location = inBook ? (h.Address.isEmpty() ? h.Location : h.Address) : h.Location;
    uint8_t kind = inBook ? 4 : h.Type;
    // A link without a type is judged by its address: a leading "\\" makes it a network path (3),
    // "://" a URL (1), and anything else a file (2).
    if (kind == 0 && !h.Address.isEmpty())
        kind = h.Address.startsWith(QLatin1String("\\\\")) ? 3 : h.Address.contains(QLatin1String("://")) ? 1 : 2;
    if (kind < 1 || kind > 4)
        throw Exception(QStringLiteral("The hyperlink at %1 of sheet \"%2\" has no address")
                            .arg(CellAreaToRefStr(h.GetRec()), sheet));
    if (h.Row2() > BiffMaxRow || h.Col2() > BiffMaxCol)
        throw Exception(QStringLiteral("The hyperlink at %1 of sheet \"%2\" lies outside an .xls sheet")
                            .arg(CellAreaToRefStr(h.GetRec()), sheet));
    QByteArray b;
    PutWords(b, h.Row1(), h.Row2(), h.Col1(), h.Col2());
    b.append(linkClsid, 16);
    Put32(b, 2);
    // Bit 0x01 says that a moniker follows, 0x02 that it is absolute and 0x100 that it is stored
    // as a plain string. With 0x08 for a location and 0x14 for a display text, a URL with both has
    // 0x1F.
    uint32_t flags = kind == 1 ? 0x03 : kind == 2 ? 0x01 : kind == 3 ? 0x103 : 0;
    if (!location.isEmpty())
        flags |= 0x08;
    if (!h.Display.isEmpty())
        flags |= 0x14;
    Put32(b, flags);
    // The parts carry no tags: a reader finds them by the flags and by this order of display text,
    // moniker and location.
    if (!h.Display.isEmpty())
        PutHyperlinkString(b, h.Display);
    if (kind == 1) {
        b.append(urlClsid, 16);
        // The size is in bytes and counts a closing zero character, so an address of 10 characters
        // gives 22.
        Put32(b, uint32_t(2 * (h.Address.size() + 1)));
        AppendUtf16(b, h.Address);
    } else if (kind == 2) {
        PutFileMoniker(b, h.Address);
    } else if (kind == 3) {
        PutHyperlinkString(b, h.Address);
    }
    if (!location.isEmpty())
        PutHyperlinkString(b, location);
    return b;
}

// A DOPER of an AUTOFILTER record: the comparison (1 <, 2 =, 3 <=, 4 >, 5 <>,
// 6 >=) and its value as text (appended to texts; numbers too, as LibreOffice
// writes them and as it reads them back), or a test for blanks.
QByteArray FilterDoper(uint8_t sign, const QString& value, QByteArray& texts) {
    QByteArray d;
    // An empty value tests for blanks, or for non-blanks when the comparison is <>. Either form
    // takes 10 bytes, like a DOPER with a text.
    if (value.isEmpty()) {
        Put8(d, sign == 5 ? 0x0E : 0x0C);
        Put8(d, 0);
        d.append(QByteArray(8, '\0'));
        return d;
    }
    const QString text = value.left(255);
    Put8(d, 0x06);
    Put8(d, sign);
    Put32(d, 0);
    // The DOPER holds just the length, in one byte; the characters go to texts, which FilterColumn
    // puts after both DOPERs.
    Put8(d, uint8_t(text.size()));
    Put8(d, 0);
    Put16(d, 0);
    PutStringChars(texts, text);
    return d;
}

// The flags and the two DOPERs of a column that shows some values, or that
// compares with one or two; false for a column without a condition.
bool FilterConditions(const TXc12AutoFilterColumn& c, const QString& where, uint16_t& flags, QByteArray& dopers,
                      QByteArray& texts) {
    // Equal (2) to each value, or joined by or (1).
    static const uint8_t sign[6] = {2, 1, 3, 5, 6, 4};
    if (c.HasFilters) {
        QStringList values = c.Filters;
        // Blank cells count as one of the two values, as an empty string that FilterDoper turns
        // into the test for blanks.
        if (c.Blank)
            values << QString();
        if (values.size() > 2 || !c.DateGroupItems.empty())
            throw Exception(where + QStringLiteral(" shows %1 values; an .xls workbook holds at most two; save it "
                                                   "as .xlsx")
                                        .arg(values.size()));
        if (values.isEmpty())
            return false;
        // Bit 0x01 joins the two conditions by or; 0x04 and 0x08 mark the first and second as a
        // plain match with a text. "a" and "b" give 0x0D, "a" and blanks 0x05.
        flags = values.size() == 2 ? 0x01 : 0;
        for (int k = 0; k < 2; ++k) {
            if (k < values.size()) {
                if (!values[k].isEmpty())
                    flags |= k == 0 ? 0x04 : 0x08;
                dopers += FilterDoper(2, values[k], texts);
            } else {
                // An unused DOPER still takes its 10 zero bytes, so that the texts start at a
                // fixed place.
                dopers += QByteArray(10, '\0');
            }
        }
        return true;
    }
    // The bit for or stays clear when both conditions must hold and when there is just one.
    flags = c.And || c.CustomFilters.size() < 2 ? 0 : 0x01;
    for (size_t k = 0; k < 2; ++k) {
        if (k < c.CustomFilters.size()) {
            const TXc12CustomFilter& f = c.CustomFilters[k];
            // Guards the table of six signs, which the operator indexes directly.
            if (f.Operator > 5)
                throw Exception(where + QStringLiteral(" has an unknown comparison"));
            dopers += FilterDoper(sign[f.Operator], f.Val, texts);
        } else {
            dopers += QByteArray(10, '\0');
        }
    }
    return true;
}

// The AUTOFILTER body of a filter column; empty for a column without a condition.
QByteArray FilterColumn(const TXc12AutoFilterColumn& c, const TXLSCellArea& a, const QString& sheet) {
    const QString where = QStringLiteral("The filter of column %1 of sheet \"%2\"").arg(c.ColId + 1).arg(sheet);
    // The column number counts from the left edge of the filter's area, so an area of four columns
    // allows 0 to 3.
    if (c.ColId < 0 || c.ColId > a.Col2 - a.Col1)
        throw Exception(where + QStringLiteral(" lies outside the filter's area"));
    uint16_t flags = 0;
    QByteArray dopers, texts;
    if (c.HasTop10) {
        const int n = int(std::lround(c.Val));
        if (n < 1 || n > 500)
            throw Exception(where + QStringLiteral(" keeps %1 top items; an .xls workbook keeps 1 to 500").arg(n));
        // The item count sits above the low seven bits, and the limit of 500 keeps it within the
        // word. The top 10 percent give 0x10 | 0x20 | 0x40 | 10 << 7 = 0x570.
        flags = uint16_t(0x10 | (c.Top ? 0x20 : 0) | (c.Percent ? 0x40 : 0) | (n << 7));
        // A top-items filter has no comparisons, but the space of both DOPERs is still filled.
        dopers = QByteArray(20, '\0');
    } else if (c.HasFilters || (c.HasCustomFilters && !c.CustomFilters.empty())) {
        if (!FilterConditions(c, where, flags, dopers, texts))
            return QByteArray();
    } else {
        // A dynamic type of 255 means none. A column with no condition at all ends in the empty
        // body below, and WriteAutoFilter skips it.
        if (c.DynamicType != 255 || c.HasColorFilter || c.HasIconFilter)
            throw Exception(where + QStringLiteral(" filters by date, colour or icon, which an .xls workbook does "
                                                   "not hold; save it as .xlsx"));
        return QByteArray();
    }
    QByteArray b;
    Put16(b, uint16_t(c.ColId));
    Put16(b, flags);
    b += dopers;
    b += texts;
    return b;
}

}  // namespace

void TXLSWriteII::WriteAutoFilter(TXc12DataWorksheet& ws) {
    const TXc12AutoFilter& af = ws.AutoFilter();
    const TXLSCellArea& a = af.Ref;
    if (!af.Present || a.Col1 < 0 || a.Row1 < 0 || a.Col2 < a.Col1 || a.Row2 < a.Row1)
        return;
    if (a.Col2 > BiffMaxCol || a.Row2 > BiffMaxRow)
        throw Exception(QStringLiteral("The filter of sheet \"%1\" on %2 lies outside an .xls sheet")
                            .arg(ws.Name, CellAreaToRefStr(a)));
    // All bodies are made before the first record is written: FILTERMODE comes first but depends
    // on whether any column has a condition, and a filter that cannot be stored throws before
    // anything is in the stream.
    std::vector<QByteArray> columns;
    for (int i = 0; i < af.Count(); ++i) {
        QByteArray b = FilterColumn(*af.GetItems(i), a, ws.Name);
        if (!b.isEmpty())
            columns.push_back(std::move(b));
    }
    if (!columns.empty())
        FStream.WriteRecord(ridFILTERMODE, QByteArray());
    QByteArray info;
    Put16(info, uint16_t(a.Col2 - a.Col1 + 1));
    FStream.WriteRecord(ridAUTOFILTERINFO, info);
    for (const QByteArray& b : columns)
        FStream.WriteRecord(ridAUTOFILTER, b);
}

void TXLSWriteII::WriteSheetObjects(TXc12DataWorksheet& ws, int index) {
    TSheet& sheet = FRoot.GetSheet(index);
    const TXc12SheetView* view = ws.SheetViews().Count() == 0 ? nullptr : ws.SheetViews().GetItems(0);
    WriteSelections(sheet, view);
    TMergedCells& merged = sheet.MergedCells();
    // The sheet's list is rebuilt from the model on each write, so areas from an earlier one do
    // not pile up.
    merged.Clear();
    for (int i = 0; i < ws.MergedCells().Count(); ++i) {
        const TCellArea* a = ws.MergedCells().GetItems(i);
        merged.Add(a->Col1(), a->Row1(), a->Col2(), a->Row2());
    }
    merged.Write(FStream);
    sheet.ConditionalFormats().Write(
        FStream, [this](QByteArray& tokens) { FormulaToFile(tokens); }, [this](const QString& m) { Warn(m); });
    WriteHyperlinks(ws);
}

// The pane and the selections in their BIFF form, from the model's first view.
TPane& TXLSWriteII::WritePane(TSheet& sheet, const TXc12SheetView* view) {
    TPane& pane = sheet.Pane();
    pane.Clear();
    // Only a view with state 1 and a split gets a PANE record; in other cases the pane stays as
    // Clear left it.
    if (view && view->Pane.State == 1 && (view->Pane.XSplit > 0 || view->Pane.YSplit > 0)) {
        const TXc12Pane& p = view->Pane;
        pane.PaneType = ptFrozen;
        pane.SplitColX = int(std::lround(p.XSplit));
        pane.SplitRowY = int(std::lround(p.YSplit));
        pane.TopRow = p.TopLeftCell.Row1;
        pane.LeftCol = p.TopLeftCell.Col1;
        // Panes are numbered 0 lower right, 1 upper right, 2 lower left and 3 upper left. The
        // active one is the scrolling part: 0 with both splits, 2 with frozen rows only, 1 with
        // frozen columns only.
        pane.ActivePane = p.XSplit > 0 && p.YSplit > 0 ? 0 : p.YSplit > 0 ? 2 : 1;
        FStream.WriteRecord(ridPANE, pane.Body());
    }
    return pane;
}

// The selections of the panes the sheet has; the first cell when none is left.
void TXLSWriteII::WriteSelections(TSheet& sheet, const TXc12SheetView* view) {
    const TPane& pane = WritePane(sheet, view);
    // The pane type is tested first because view is null for a sheet without views.
    const bool hasX = pane.PaneType != ptNone && view->Pane.XSplit > 0;
    const bool hasY = pane.PaneType != ptNone && view->Pane.YSplit > 0;
    auto paneExists = [&](int p) {
        switch (p) {
        case 3: return true;
        case 2: return hasY;
        case 1: return hasX;
        default: return hasX && hasY;
        }
    };
    int written = 0;
    for (int si = 0; view && si < view->Selections.Count(); ++si) {
        const TXc12Selection* s = view->Selections.GetItems(si);
        // A selection for a pane that the splits do not create is left out, as is one without
        // areas.
        if (!paneExists(s->Pane) || s->Sqref.Count() == 0)
            continue;
        TSelectedAreas sel;
        sel.Pane = s->Pane;
        sel.ActiveCol = s->ActiveCell.Col1;
        sel.ActiveRow = s->ActiveCell.Row1;
        sel.ActiveIndex = s->ActiveCellId;
        // Removes the area a new object starts with, so that only the model's areas are listed.
        sel.Delete(0);
        for (int k = 0; k < s->Sqref.Count(); ++k) {
            const TCellArea* a = s->Sqref.GetItems(k);
            sel.Add(a->Col1(), a->Row1(), a->Col2(), a->Row2());
        }
        FStream.WriteRecord(ridSELECTION, sel.Body());
        // The sheet keeps the selection of the active pane as its own.
        if (sel.Pane == pane.ActivePane)
            sheet.SelectedAreas() = sel;
        ++written;
    }
    // Reached without a view or when every selection was skipped; the sheet still gets one
    // SELECTION record, for the active pane.
    if (!written) {
        TSelectedAreas& sel = sheet.SelectedAreas();
        sel.Clear();
        sel.Pane = pane.ActivePane;
        FStream.WriteRecord(ridSELECTION, sel.Body());
    }
}

// The model's hyperlinks (those an .xls file was read with stay kept records).
void TXLSWriteII::WriteHyperlinks(TXc12DataWorksheet& ws) {
    for (int i = 0; i < ws.Hyperlinks().Count(); ++i) {
        const TXc12Hyperlink& h = *ws.Hyperlinks().Hyperlink(i);
        FStream.WriteRecord(ridHLINK, HlinkBody(h, ws.Name));
        // The tooltip has its own record right after the link's; it repeats the area, which ties
        // the two together, and its body begins with its own record id.
        if (!h.Tooltip.isEmpty()) {
            QByteArray tip;
            PutWords(tip, ridHLINKTOOLTIP, h.Row1(), h.Row2(), h.Col1(), h.Col2());
            AppendUtf16(tip, h.Tooltip.left(255));
            FStream.WriteRecord(ridHLINKTOOLTIP, tip);
        }
    }
}
