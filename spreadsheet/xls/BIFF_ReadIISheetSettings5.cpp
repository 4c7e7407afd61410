// Worksheet records of the reader: views, page settings, the items of the
// sheet (merged cells, conditional formats, validations, hyperlinks,
// filters, drawings) and the settings the model holds.
#include "spreadsheet/xls/BIFF_ReadII5.h"

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

#include <cstring>

// Takes the views, page settings, filters, links and other items of a worksheet into the model,
// and partly into the record storage of FSheet as well. Each handler answers dDrop when the record
// is dealt with, dKeep to have it kept as read, or dObject for drawings. The order of records
// matters: WINDOW2 sets the frozen state that Pane reads, Pane sets what Selection compares with,
// and AUTOFILTERINFO must have set the range before an AUTOFILTER is accepted. The filter range
// comes from a defined name, so names must be read before the sheets.
TXLSReadII::TDisposition TXLSReadII::MergedCells(uint16_t, const QByteArray& body) {
    Placeholder(phSheetObjects);
    TMergedCells& merged = FSheet->MergedCells();
    const int before = merged.Count();
    merged.Read(body);
    // Read adds to the areas already there, so starting at the old count keeps those of an earlier
    // record from entering the model twice.
    for (int i = before; i < merged.Count(); ++i) {
        const TSelectedArea& a = merged.GetItems(i);
        FWorksheet->MergedCells().AddMerged(MakeCellArea(a.FirstCol, a.FirstRow, a.LastCol, a.LastRow));
    }
    return dDrop;
}

// CONDFMT and its rules.
TXLSReadII::TDisposition TXLSReadII::CondFmt(uint16_t id, const QByteArray& body) {
    if (FVersion < 6)
        return dKeep;
    Placeholder(phSheetObjects);
    TConditionalFormats& cf = FSheet->ConditionalFormats();
    // The counter runs on over the sheet's conditional formats; comparing it before and after the
    // read tells whether this one failed to match.
    const int mismatched = cf.Mismatched();
    HoldFormulas(cf, [&] { cf.Read(FStream, id, body); });
    // Its records are kept as read either way; a count the format does not
    // allow, or rules that do not match it, keep it from the model.
    const int announced = BodyU16(body, 0);
    // Either case only warns; reading goes on with the next record.
    if (announced == 0 || announced > 3)
        Warn(QStringLiteral("Bad number of CF records. A conditional format of sheet \"%1\" announces %2 rules, where "
                            "one to three are allowed; its rules are kept as read")
                 .arg(FWorksheet->Name)
                 .arg(announced));
    if (cf.Mismatched() != mismatched)
        Warn(QStringLiteral("Bad number of CF records. A conditional format of sheet \"%1\" announces %2 rules and "
                            "%3 follow it; it is kept for the .xls as read")
                 .arg(FWorksheet->Name)
                 .arg(announced)
                 .arg(cf.LastFound()));
    return dDrop;
}

// DVAL and its validations, or a DV on its own.
TXLSReadII::TDisposition TXLSReadII::Validations(uint16_t id, const QByteArray& body) {
    if (FVersion < 6)
        return dKeep;
    Placeholder(phSheetObjects);
    // Read gets the stream as well as the body, and HoldFormulas then resolves the references of
    // the records it added.
    HoldFormulas(FSheet->Validations(), [&] { FSheet->Validations().Read(FStream, id, body); });
    return dDrop;
}

// Drawings, objects and notes: kept with the sheet's drawing objects.
TXLSReadII::TDisposition TXLSReadII::SheetObject(uint16_t, const QByteArray&) {
    Placeholder(phSheetObjects);
    return dObject;
}

TXLSReadII::TDisposition TXLSReadII::HeaderFooter(uint16_t id, const QByteArray& body) {
    Placeholder(phHeaderFooter);
    TBiffCursor c(body, id);
    // An empty body means no header or footer, and the cursor must not be read then.
    const QString text = body.isEmpty() ? QString() : FVersion >= 6 ? c.Biff8String16() : c.ByteString8(FCodePage);
    (id == ridHEADER ? FWorksheet->HeaderFooter().OddHeader : FWorksheet->HeaderFooter().OddFooter) = text;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Margin(uint16_t id, const QByteArray& body) {
    Placeholder(phMargins);
    TBiffCursor c(body, id);
    const double v = c.F64();
    TXc12PageMargins& m = FWorksheet->PageMargins();
    (id == ridLEFTMARGIN ? m.Left : id == ridRIGHTMARGIN ? m.Right : id == ridTOPMARGIN ? m.Top : m.Bottom) = v;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Pane(uint16_t, const QByteArray& body) {
    Placeholder(phSheetObjects);
    TPane& pane = FSheet->Pane();
    pane.SetBody(body);
    // PANE may be the first record to need a view, so one is made on demand.
    if (FWorksheet->SheetViews().Count() == 0)
        FWorksheet->AddSheetView();
    TXc12Pane& p = FWorksheet->SheetViews().GetItems(0)->Pane;
    // The record itself does not say whether the panes are frozen. The state comes from WINDOW2;
    // read before it, the panes would be judged by the view's earlier state.
    pane.PaneType = p.State == 1 ? ptFrozen : ptSplit;
    p.XSplit = pane.SplitColX;
    p.YSplit = pane.SplitRowY;
    p.TopLeftCell = MakeCellAreaFromCell(pane.LeftCol, pane.TopRow);
    p.ActivePane = pane.ActivePane;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Window2(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    const uint16_t opt = c.U16();
    if (FWorksheet->SheetViews().Count() == 0)
        FWorksheet->AddSheetView();
    TXc12SheetView& v = *FWorksheet->SheetViews().GetItems(0);
    v.ShowFormulas = opt & 1;
    v.ShowGridLines = opt & 2;
    v.ShowRowColHeaders = opt & 4;
    v.ShowZeros = opt & 16;
    v.TabSelected = opt & 0x200;
    // Pane and Selection depend on this record coming first: the state set here decides the pane
    // type.
    v.Pane.State = (opt & 8) ? 1 : 0;  // frozen
    // Only a body of this size replaces the stored record; another size still sets the view above.
    if (body.size() == 18)
        Store(id, body);
    return dDrop;
}

// A setting the sheet's storage holds by default: stored in its place when
// it has the default's size; a protection record of another size is kept as read.
TXLSReadII::TDisposition TXLSReadII::SheetSetting(uint16_t id, const QByteArray& body) {
    // The model gets the setting whatever becomes of the record below.
    SheetSettingToModel(id, body);
    TRecordStorageSheet& rs = FSheet->Records();
    const TBiffRecord* cur = rs.Current(id);
    // The stored default gives the expected size. A record that differs, or has no default, is
    // dropped after the model took its value, except the two protection records.
    if (cur && cur->Body.size() == body.size())
        Store(id, body);
    else if (id == ridPROTECT || id == ridPASSWORD)
        return dKeep;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Hyperlink(uint16_t, const QByteArray& body) {
    if (FVersion < 6)
        return dKeep;
    Placeholder(phSheetObjects);
    // A link that can not be decoded is kept as read, so it is not lost for the .xls.
    return ReadHyperlink(body) ? dDrop : dKeep;
}

// FILTERMODE: written with the filter.
TXLSReadII::TDisposition TXLSReadII::FilterMode(uint16_t, const QByteArray&) {
    TXLSCellArea area;
    // Without a usable filter range on the sheet there is no filter to write this with, so the
    // record stays as read.
    if (FVersion < 6 || !FilterDatabaseArea(area))
        return dKeep;
    FWorksheet->SheetPr().FilterMode = true;
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::AutoFilterInfo(uint16_t, const QByteArray& body) {
    // The version test comes first, so an older record never changes the model's filter.
    return FVersion >= 6 && ReadAutoFilterInfo(body) ? dDrop : dKeep;
}

TXLSReadII::TDisposition TXLSReadII::AutoFilter(uint16_t, const QByteArray& body) {
    // Present is set by AUTOFILTERINFO; a filter column without it is kept as read.
    if (FVersion < 6 || !FWorksheet->AutoFilter().Present)
        return dKeep;
    if (!ReadAutoFilter(body))
        Warn(QStringLiteral("A filter column of sheet \"%1\" compares in a way that is not kept; it is left out")
                 .arg(FWorksheet->Name));
    return dDrop;
}

// The page setup, the sheet protection and the sheet properties as the model holds them; the
// records themselves stay in the sheet's storage.
void TXLSReadII::SheetSettingToModel(uint16_t id, const QByteArray& body) {
    TBiffCursor c(body, id);
    // The 34 bytes are 16 up to the margins, two 8-byte margins and a closing 2-byte value. A
    // shorter record leaves the model unchanged.
    if (id == ridSETUP && c.Left() >= 34) {
        TXc12PageSetup& ps = FWorksheet->PageSetup();
        const int paper = c.U16(), scale = c.U16();
        c.Skip(6);
        const uint16_t opt = c.U16();
        c.Skip(4);
        // The header and footer margins are taken even when the flags below rule out the other
        // settings.
        FWorksheet->PageMargins().Header = c.F64();
        FWorksheet->PageMargins().Footer = c.F64();
        // Paper, scale and orientation mean something only without fNoPls.
        if (!(opt & 0x04)) {
            ps.PaperSize = paper;
            // A scale outside 10 to 400 is ignored and the model keeps its own.
            if (scale >= 10 && scale <= 400)
                ps.Scale = scale;
            // With 0x40 set the orientation is not given, so the model's value stays.
            if (!(opt & 0x40))
                ps.Orientation = (opt & 0x02) ? 1 : 2;
        }
    } else if (id == ridPROTECT && c.Left() >= 2) {
        // Any non-zero value means protected.
        FWorksheet->SheetProtection().Sheet = c.U16() != 0;
    } else if (id == ridPASSWORD && c.Left() >= 2) {
        FWorksheet->SheetProtection().Password = c.U16();
    } else if (id == ridWSBOOL && body.size() >= 2) {
        // Page breaks, fit to page and the outline settings.
        const uint16_t w = uint16_t(BodyU16(body, 0));
        TXc12SheetPr& pr = FWorksheet->SheetPr();
        pr.PageSetupPr.AutoPageBreaks = w & 0x0001;
        pr.PageSetupPr.FitToPage = w & 0x0100;
        pr.OutlinePr.ApplyStyles = w & 0x0020;
        pr.OutlinePr.SummaryBelow = w & 0x0040;
        pr.OutlinePr.SummaryRight = w & 0x0080;
    }
}

// Runs a read that appends records, then turns the file's sheet and name indexes in their formulas
// into those of the model.
void TXLSReadII::HoldFormulas(TFormulaRecords& records, const std::function<void()>& read) {
    // Only records added by this read are mapped. Walking earlier ones again would take their
    // model indexes for file indexes.
    const int first = records.Records().Count();
    read();
    records.MapFormulas(
        first,
        [this](QByteArray& tokens) {
            WalkFormulaTokens(
                tokens, QByteArray(), [this](int ixti, bool nameX) { return CellSheetRef(ixti, nameX); },
                [this](int index) { return CellName(index); });
            // Reached only when the walk did not raise.
            FRoot.KeptSheetRefs = true;
        },
        [this](const QString& message) {
            // An index that does not resolve costs a warning for that formula, not the whole read.
            Warn(QStringLiteral("A formula of a conditional format or validation of sheet \"%1\" is kept as read: %2")
                     .arg(FWorksheet->Name, message));
        });
}

namespace {

// The text up to its first NUL.
QString UpToNul(QString text) {
    // Without a NUL the text is returned whole.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// A hyperlink text: 32-bit count of UTF-16 units with the closing NUL, then the units.
bool HyperlinkText(const QByteArray& b, int& p, QString& text) {
    if (p + 4 > b.size())
        return false;
    const uint32_t n = BodyU32(b, p);
    // Halving the space left, instead of doubling the count, keeps a huge count from overflowing:
    // 10 bytes left allow at most 5 units.
    if (n > uint32_t(b.size() - p - 4) / 2)
        return false;
    text = WideBufToStr(QByteArrayView(b).sliced(p + 4), int(n) * 2);
    // Moves past the closing NUL too. On failure the position stays where it was.
    p += 4 + int(n) * 2;
    return true;
}

// Both ids are compared as 16 raw bytes, since they contain zero bytes at which a string
// comparison would stop.
const char UrlMoniker[] = "\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B";
const char FileMoniker[] = "\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";

// The bounds are tested before the comparison, so a position near the end of the body is simply no
// match.
bool MonikerAt(const QByteArray& b, int p, const char* id) {
    return p + 16 <= b.size() && std::memcmp(b.constData() + p, id, 16) == 0;
}

// What a hyperlink's flags make it: 1 a URL or file moniker, 2 a file moniker
// (or a URL one), 3 a UNC path, 4 a place in the workbook; 0 none of them.
uint8_t HyperlinkKind(uint32_t flags) {
    // The order of tests matters: flags 0x17 have both low bits and give 1, while the next test,
    // which asks for one of them, would give 2.
    if ((flags & 0x160) == 0 && (flags & 3) == 3)
        return 1;
    if ((flags & 0x160) == 0 && (flags & 1))
        return 2;
    // 0x100 rules out the two cases above, so flags 0x103 end here as 3.
    if ((flags & 0x60) == 0 && (flags & 0x103) == 0x103)
        return 3;
    return (flags & 0x08) ? 4 : 0;
}

// A URL moniker's address: its byte count, then UTF-16 units.
bool UrlAddress(const QByteArray& body, int& p, QString& address) {
    if (p + 4 > body.size())
        return false;
    const uint32_t bytes = BodyU32(body, p);
    // This count is in bytes, unlike that of HyperlinkText, so it is compared without halving.
    if (bytes > uint32_t(body.size() - p - 4))
        return false;
    address = WideBufToStr(QByteArrayView(body).sliced(p + 4), int(bytes));
    p += 4 + int(bytes);
    return true;
}

// A file moniker's address: up-level count, the 8-bit path, 24 bytes, then
// the UTF-16 path when there is one.
bool FileAddress(const QByteArray& body, int& p, const QString& codePage, QString& address) {
    if (p + 6 > body.size())
        return false;
    const int up = BodyU16(body, p);
    const uint32_t ansi = BodyU32(body, p + 2);
    if (ansi > uint32_t(body.size() - p - 6))
        return false;
    address = UpToNul(DecodeBytes(body.constData() + p + 6, int(ansi), codePage));
    // Steps over the path and the 24 fixed bytes; the check after it catches a body that ends
    // inside them.
    p += 6 + int(ansi) + 24;
    if (p + 4 > body.size())
        return false;
    // Zero means no UTF-16 path follows, and the 8-bit one stands.
    const uint32_t extra = BodyU32(body, p);
    p += 4;
    if (extra) {
        if (p + 6 > body.size())
            return false;
        const uint32_t bytes = BodyU32(body, p);
        if (bytes > uint32_t(body.size() - p - 6))
            return false;
        // The wide path replaces the 8-bit one, which may have lost characters the code page
        // lacks.
        address = FromUtf16LEValue(body.constData() + p + 6, qsizetype(bytes / 2));
        p += int(extra);
    }
    // The prefix follows the separators of the path itself: forward slashes only when it has some
    // and no backslash.
    const QString parent = address.contains(QLatin1Char('/')) && !address.contains(QLatin1Char('\\'))
                               ? QStringLiteral("../")
                               : QStringLiteral("..\\");
    // Two levels up turn data\book.xls into ..\..\data\book.xls. The limit of 64 keeps a wild
    // count from growing the address without end.
    for (int i = 0; i < up && i < 64; ++i)
        address.prepend(parent);
    return true;
}

}  // namespace

bool TXLSReadII::ReadHyperlink(const QByteArray& body) {
    // The range, the bytes up to the flags and the flags take 32 bytes; the variable parts follow.
    if (body.size() < 32)
        return false;
    const int row1 = BodyU16(body, 0), row2 = BodyU16(body, 2), col1 = BodyU16(body, 4), col2 = BodyU16(body, 6);
    uint32_t flags = BodyU32(body, 28);
    const uint8_t kind = HyperlinkKind(flags);
    if (kind == 0 || row1 > row2 || col1 > col2 || col2 > BiffMaxCol)
        return false;
    int p = 32;
    // A moniker right behind the head leaves no room for the display and frame texts, so their
    // flags are cleared whatever the record claims.
    if (MonikerAt(body, p, UrlMoniker) || MonikerAt(body, p, FileMoniker))
        flags &= ~uint32_t(0x94);
    QString display, frame, address, location;
    if ((flags & 0x14) == 0x14 && !HyperlinkText(body, p, display))
        return false;
    if ((flags & 0x80) && !HyperlinkText(body, p, frame))
        return false;
    uint8_t type = kind;
    // The flags only tell that a moniker follows; the id found in the body settles which of the
    // two it is.
    if (kind == 1 || kind == 2) {
        if (MonikerAt(body, p, UrlMoniker))
            type = 1;
        else if (MonikerAt(body, p, FileMoniker))
            type = 2;
        else
            return false;
        p += 16;
    }
    // Type 4 has no address and passes straight on to the location.
    if ((type == 1 && !UrlAddress(body, p, address)) || (type == 2 && !FileAddress(body, p, FCodePage, address)) ||
        (type == 3 && !HyperlinkText(body, p, address)))
        return false;
    if (flags & 0x08) {
        // A display text with a # after its first character supplies the location:
        // book.xls#Sheet1!A1 gives Sheet1!A1. Otherwise it is read from the body.
        const qsizetype hash = display.indexOf(QLatin1Char('#'), 1);
        if (hash > 0)
            location = display.mid(hash + 1);
        else if (!HyperlinkText(body, p, location))
            return false;
    }
    // Added only after everything was decoded, so a failed record leaves no half-filled link.
    TXc12Hyperlink* h = FWorksheet->Hyperlinks().AddHyperlink();
    h->Assign(col1, row1, col2, std::min(row2, BiffMaxRow));
    h->Type = type;
    h->Display = display;
    // A place in the workbook is itself the target and goes to Address, with Location left unset.
    if (type == 4) {
        h->Address = location;
    } else {
        h->Address = address;
        h->Location = location;
    }
    ReadHyperlinkTooltip(*h);
    return true;
}

// The HLINKTOOLTIP record after a hyperlink: its range, then the text.
void TXLSReadII::ReadHyperlinkTooltip(TXc12Hyperlink& link) {
    uint16_t rid = 0, length = 0;
    // Remembered so that a record which is not a tooltip is left for the normal reading.
    const qint64 at = FStream.Position();
    if (FStream.PeekRecordId() == ridHLINKTOOLTIP && FStream.ReadHeader(rid, length)) {
        const QByteArray tip = FStream.Read(length, rid);
        // The text starts after a 2-byte id and the 8-byte range. A shorter record is consumed
        // without giving a tooltip.
        if (tip.size() > 10)
            link.Tooltip = WideBufToStr(QByteArrayView(tip).sliced(10), int(tip.size() - 10));
    } else {
        FStream.Seek(at);
    }
}

namespace {

// The area of the first 3-D area token of a name's held tokens.
bool HeldArea(const QByteArray& held, TXLSCellArea& area) {
    QByteArray tokens, extra;
    // An area token with its sheet takes 11 bytes: the token, a 2-byte sheet reference, two rows
    // and two columns.
    if (!SplitNameFormula(held, tokens, extra) || tokens.size() < 11)
        return false;
    if (TokenToRefClass(uint8_t(tokens[0])) != TPtg::Area3d)
        return false;
    area.Row1 = BodyU16(tokens, 3);
    area.Row2 = BodyU16(tokens, 5);
    // The high bits of a column word carry the relative flags: 0xC002 is column 2.
    area.Col1 = BodyU16(tokens, 7) & 0xFF;
    area.Col2 = BodyU16(tokens, 9) & 0xFF;
    return area.Row1 <= area.Row2 && area.Col1 <= area.Col2;
}

// A DOPER: the comparison and its value as text; false for one the model can not hold.
bool Doper(const QByteArray& body, int at, int& textAt, uint8_t& sign, uint8_t& vt, QString& value, int& textLength) {
    // An entry is 10 bytes: the value type, the comparison and 8 bytes of value.
    vt = uint8_t(body[at]);
    sign = uint8_t(body[at + 1]);
    textLength = 0;
    switch (vt) {
    case vtNone: return true;
    case vtRk: {
        value = QString::number(DecodeRK(BodyU32(body, at + 2)), 'g', 15);
        return true;
    }
    case vtNumber: {
        double v = 0;
        std::memcpy(&v, body.constData() + at + 2, 8);
        // 15 digits give the short form, 17 are used when it does not read back as the same
        // number: 0.1 stays 0.1, while the sum of 0.1 and 0.2 becomes 0.30000000000000004.
        value = QString::number(v, 'g', 15);
        if (value.toDouble() != v)
            value = QString::number(v, 'g', 17);
        return true;
    }
    case vtString: {
        // The entry holds only the length; the characters stand behind both entries.
        textLength = uint8_t(body[at + 6]);
        if (textAt + 1 > body.size())
            return false;
        const bool wide = uint8_t(body[textAt]) & 1;
        const int size = textLength * (wide ? 2 : 1);
        if (textAt + 1 + size > body.size())
            return false;
        value = wide ? FromUtf16LEValue(body.constData() + textAt + 1, textLength)
                     : QString::fromLatin1(body.constData() + textAt + 1, textLength);
        // Moves on, so that the second entry finds its own text behind the first one's.
        textAt += 1 + size;
        return true;
    }
    case vtBlanks:
    case vtNonBlanks: return true;
    default: return false;  // booleans and error values
    }
}

}  // namespace

bool TXLSReadII::FilterDatabaseArea(TXLSCellArea& area) {
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    // Looks for the filter name local to this sheet; one of another sheet does not count.
    const int at = names.FindBuiltIn(bnFilterDatabase, FWorksheet->Index);
    return at >= 0 && HeldArea(names.GetItems(at)->Compiled, area);
}

bool TXLSReadII::ReadAutoFilterInfo(const QByteArray& body) {
    TXLSCellArea area;
    if (body.size() < 2 || !FilterDatabaseArea(area))
        return false;
    TXc12AutoFilter& af = FWorksheet->AutoFilter();
    // The filter starts anew with the range of the defined name; the record itself carries no
    // range.
    af.Clear();
    af.Ref = area;
    af.Present = true;
    return true;
}

bool TXLSReadII::ReadAutoFilter(const QByteArray& body) {
    TXc12AutoFilter& af = FWorksheet->AutoFilter();
    if (!af.Present || body.size() < 24)
        return false;
    const int entry = BodyU16(body, 0);
    const uint16_t flags = BodyU16(body, 2);
    // The entry counts columns from the left edge of the range: columns 2 to 5 accept 0 to 3.
    if (entry > af.Ref.Col2 - af.Ref.Col1)
        return false;
    // A second record for the same column is refused, so the first one stands.
    for (int i = 0; i < af.Count(); ++i)
        if (af.GetItems(i)->ColId == entry)
            return false;
    // Built on the side and added at the end, so a refused record leaves the filter as it was.
    TXc12AutoFilterColumn col;
    col.ColId = entry;
    if (flags & 0x10) {  // top 10
        col.HasTop10 = true;
        col.Top = flags & 0x20;
        col.Percent = flags & 0x40;
        // The count sits above bit 6: flags 0x0530 mean the top 10 items, not percent.
        col.Val = flags >> 7;
    } else {
        // Texts start behind the two entries, which stand at 4 and 14.
        int textAt = 24;
        uint8_t sign[2] = {}, vt[2] = {};
        QString value[2];
        int length[2] = {};
        for (int k = 0; k < 2; ++k)
            if (!Doper(body, 4 + 10 * k, textAt, sign[k], vt[k], value[k], length[k]))
                return false;
        // Both comparisons must be marked as simple, or the second one be absent.
        const bool simple = (flags & 0x04) && (vt[1] == vtNone || (flags & 0x08));
        if (vt[0] == vtBlanks && vt[1] == vtNone) {
            col.HasFilters = true;
            col.Blank = true;
        } else if (simple && sign[0] == 2 && (vt[1] == 0 || sign[1] == 2) && (flags & 3) == (vt[1] ? 1 : 0)) {
            // One equality, or two joined by or, is a plain list of values: flags 0x0D with two
            // equal signs land here. Two joined by and become custom filters.
            col.HasFilters = true;
            col.Filters << value[0];
            if (vt[1])
                col.Filters << value[1];
        } else {
            // Operators: 1 <, 2 =, 3 <=, 4 >, 5 <>, 6 >= become the schema's
            // lessThan 1, equal 0, lessThanOrEqual 2, greaterThan 5, notEqual 3, greaterThanOrEqual 4.
            static const uint8_t op[7] = {255, 1, 0, 2, 5, 3, 4};
            col.HasCustomFilters = true;
            col.And = (flags & 3) == 0;
            for (int k = 0; k < 2; ++k) {
                if (vt[k] == vtNone)
                    continue;
                if (vt[k] == vtBlanks || vt[k] == vtNonBlanks) {
                    // Blank and non-blank have no value of their own, so they become equal to and
                    // not equal to an empty text.
                    col.CustomFilters.push_back({uint8_t(vt[k] == vtBlanks ? 0 : 3), QString()});
                    continue;
                }
                // Tested before it indexes the operator table, which has entries up to 6.
                if (sign[k] < 1 || sign[k] > 6)
                    return false;
                col.CustomFilters.push_back({op[sign[k]], value[k]});
            }
            // A column that compares nothing is refused rather than added as an empty filter.
            if (col.CustomFilters.empty())
                return false;
        }
    }
    *af.Add() = col;
    return true;
}

TXLSReadII::TDisposition TXLSReadII::PageBreaks(uint16_t id, const QByteArray& body) {
    Placeholder(phPageBreaks);
    TBiffCursor c(body, id);
    const int n = c.U16();
    std::vector<TXc12Break>& breaks = id == ridHORIZONTALPAGEBREAKS ? FWorksheet->RowBreaks() : FWorksheet->ColBreaks();
    // Stops at the announced count, at the end of the body or at 1026 breaks, whichever comes
    // first.
    for (int i = 0; i < n && c.Left() >= (FVersion >= 6 ? 6 : 2) && breaks.size() < 1026; ++i) {
        TXc12Break b;
        b.Id = c.U16();
        b.Min = FVersion >= 6 ? c.U16() : 0;
        // Older records give only the position, so the break gets the full span.
        b.Max = FVersion >= 6 ? c.U16() : 0xFFFF;
        b.Man = true;
        breaks.push_back(b);
    }
    return dDrop;
}

TXLSReadII::TDisposition TXLSReadII::Selection(uint16_t, const QByteArray& body) {
    Placeholder(phSheetObjects);
    if (FWorksheet->SheetViews().Count() == 0)
        FWorksheet->AddSheetView();
    TXc12SheetView& v = *FWorksheet->SheetViews().GetItems(0);
    // The first SELECTION of a sheet replaces what the view held; later ones add to it.
    if (!FSelectionsRead)
        v.Selections.Clear();
    FSelectionsRead = true;
    // A pane number has the four values 0 to 3, so further selections are dropped.
    if (v.Selections.Count() >= 4)
        return dDrop;
    TSelectedAreas sel;
    sel.SetBody(body);
    TXc12Selection* s = v.AddSelection();
    s->Pane = sel.Pane & 3;
    s->ActiveCell = MakeCellAreaFromCell(sel.ActiveCol, sel.ActiveRow);
    s->ActiveCellId = sel.ActiveIndex;
    s->Sqref.Clear();
    for (int i = 0; i < sel.Count(); ++i) {
        const TSelectedArea& a = sel.GetItems(i);
        s->Sqref.AddArea(a.FirstCol, a.FirstRow, a.LastCol, a.LastRow);
    }
    // A selection without areas still covers its active cell.
    if (s->Sqref.Count() == 0)
        s->Sqref.AddCell(sel.ActiveCol, sel.ActiveRow);
    // The sheet's own: the selection of the active pane.
    if (sel.Pane == FSheet->Pane().ActivePane || FSheet->Pane().PaneType == ptNone)
        FSheet->SelectedAreas() = sel;
    return dDrop;
}
