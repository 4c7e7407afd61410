// The style sheet and the shared strings of an XLSX package into the workbook model.
#include "spreadsheet/xlsx/XLSReadXLSX.h"

#include "spreadsheet/xlsx/XLSReadXLSXData.h"
#include "spreadsheet/model/Xc12StyleIndex.h"

TXc12Color TXLSReadXLSX::ReadColor(const TXLSXReadColor& c) {
    TXc12Color r;
    if (c.Auto) {
        MakeXc12ColorAuto(r, 0);
    } else if (c.Theme >= 0) {
        MakeXc12ColorTheme(r, c.Theme > 255 ? 255 : c.Theme, c.Tint);
    } else if (c.Indexed < 0) {
        MakeXc12ColorRGB(r, c.Rgb);
    } else {
        MakeXc12ColorIndexed(r, c.Indexed & 0xFF);
    }
    r.Tint = c.Tint;
    r.Value = Xc12ColorToRGB(r);
    return r;
}

void TXLSReadXLSX::ReadFont(TXc12Font& f, const TXLSXReadFont& s) {
    f.Clear();
    f.SetCharset(s.Charset);
    TXc12Color auto_;
    MakeXc12ColorAuto(auto_, 0);
    f.SetColor(s.Color.Present ? ReadColor(s.Color) : auto_);
    if (s.Family >= 0)
        f.SetFamily(s.Family);
    f.SetName(s.Name);
    if (s.Scheme >= 0)
        f.SetScheme(uint8_t(s.Scheme));
    f.SetUnderline(TXc12Underline(s.Underline));
    if (s.VertAlign >= 0 && s.VertAlign <= 2)
        f.SetSubSuperscript(TXc12SubSuperscript(s.VertAlign));
    f.SetSize(s.Size);
    f.SetStyle(s.Style);
}

namespace {

// A colour a differential format leaves out stays out (kind 4).
TXc12Color GivenColor(const TXLSXReadColor& c, bool differential) {
    if (differential && !c.Present) {
        TXc12Color none;
        none.Kind = 4;
        return none;
    }
    return TXLSReadXLSX::ReadColor(c);
}

}  // namespace

// A line without a colour is drawn in the automatic colour, not in white.
void TXLSReadXLSX::ReadBorderLine(TXc12BorderPr& line, const TXLSXReadBorderLine& s, bool differential) {
    line.Style = TXc12CellBorderStyle(s.Style <= cbsSlantedDashDot ? s.Style : 0);
    if (s.Color.Present || differential)
        line.Color = GivenColor(s.Color, differential);
    else
        MakeXc12ColorAuto(line.Color, 0);
}

void TXLSReadXLSX::ReadBorder(TXc12Border& b, const TXLSXReadBorder& r, bool differential) {
    b.Clear();
    b.SetOptions(r.Options);
    ReadBorderLine(b.GetLine(TXc12Border::Left), r.Left, differential);
    ReadBorderLine(b.GetLine(TXc12Border::Right), r.Right, differential);
    ReadBorderLine(b.GetLine(TXc12Border::Top), r.Top, differential);
    ReadBorderLine(b.GetLine(TXc12Border::Bottom), r.Bottom, differential);
    ReadBorderLine(b.GetLine(TXc12Border::Diagonal), r.Diagonal, differential);
    ReadBorderLine(b.GetLine(TXc12Border::Vertical), r.Vertical, differential);
    ReadBorderLine(b.GetLine(TXc12Border::Horizontal), r.Horizontal, differential);
}

void TXLSReadXLSX::ReadFill(TXc12Fill& f, const TXLSXReadFill& s, bool differential) {
    f.Clear();
    if (s.Gradient) {
        f.SetIsGradient(true);
        TXc12GradientFill& g = *f.GetGradientFill();
        for (const auto& [position, color] : s.Stops)
            g.GetStops().AddStop(ReadColor(color), position);
        g.SetType(uint8_t(s.GradientType == 1 ? 1 : 0));
        g.SetDegree(s.Degree);
        if (s.Edges & 1)
            g.SetLeft(s.Left);
        if (s.Edges & 2)
            g.SetRight(s.Right);
        if (s.Edges & 4)
            g.SetTop(s.Top);
        if (s.Edges & 8)
            g.SetBottom(s.Bottom);
    } else if (s.Pattern) {
        f.SetPatternType(TXc12FillPattern(s.PatternType <= efpGray0625 ? s.PatternType : 0));
        f.SetFgColor(GivenColor(s.Fg, differential));
        f.SetBgColor(GivenColor(s.Bg, differential));
    }
}

namespace {

// The file's palette replaces the default one for this workbook.
void ReadPalette(const std::vector<uint32_t>& colors, TXc12IndexColorObjs& palette) {
    if (colors.empty())
        return;
    while (palette.Count() > 0)
        palette.RemoveAt(palette.Count() - 1);
    for (size_t i = 0; i < colors.size() && i < 64; ++i) {
        const uint32_t argb = colors[i];
        TXc12IndexColorObj* c = palette.Add();
        c->SetRGB(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
        c->SetAlpha(uint8_t(argb >> 24));
    }
}

// The records of one list, the first ones into those the list keeps. The
// others stay through a write while something counts as their user: a cell
// format that cells use, a style format, the run of a rich text.
template <class List, class Record, class Fill>
void ReadRecords(List& list, const std::vector<Record>& records, Fill fill) {
    const int kept = list.GetLockedCount();
    for (size_t i = 0; i < records.size(); ++i)
        fill(int(i) < kept ? *list.GetItems(int(i)) : *list.Add(), records[i]);
}

}  // namespace

void TXLSReadXLSX::ReadAlignment(TXc12CellAlignment& a, const TXLSXReadXF& x) {
    a.SetHorizAlignment(uint8_t(x.Horizontal));
    a.SetVertAlignment(uint8_t(x.Vertical));
    a.SetRotation(x.Rotation);
    a.SetOptions(x.AlignOptions);
    a.SetIndent(x.Indent);
    a.SetRelativeIndent(x.RelativeIndent);
    a.SetReadingOrder(uint8_t(x.ReadingOrder));
}

void TXLSReadXLSX::ReadStyles(const TXLSXReadStyles& s) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    ReadColors(s);
    for (const auto& [id, code] : s.NumFmts) {
        if (id < 0 || id > 0xFFFF) {
            Warn(xrwStyleIndex, QStringLiteral("Number format %1 ignored").arg(id));
            continue;
        }
        ss.NumFmts().SetFormatAt(code, id);
    }
    ReadRecords(ss.Fonts(), s.Fonts, [](TXc12Font& f, const TXLSXReadFont& r) { ReadFont(f, r); });
    ReadRecords(ss.Fills(), s.Fills, [](TXc12Fill& f, const TXLSXReadFill& r) { ReadFill(f, r, false); });
    ReadRecords(ss.Borders(), s.Borders, [](TXc12Border& b, const TXLSXReadBorder& r) { ReadBorder(b, r, false); });
    const int bad = ReadXFs(ss.StyleXFs(), s.StyleXFs, nullptr) + ReadXFs(ss.XFs(), s.CellXFs, &ss.StyleXFs());
    for (const auto& c : s.CellStyles) {
        TXc12CellStyle* cs = ss.CellStyles().FindOrAdd(c.Name);
        // A style of the file's own has no builtinId (-1): it is not written as a built-in one.
        cs->SetBuiltinId(c.BuiltinId);
        cs->SetCustomBuiltin(c.CustomBuiltin);
        cs->SetHidden(c.Hidden);
        if (ss.StyleXFs().Count() > 0) {
            cs->SetXF(ss.StyleXFs().GetItems(c.XfId < uint32_t(ss.StyleXFs().Count()) ? int(c.XfId) : 0));
            ss.XFEditor().UseXF(cs->GetXF());
        }
    }
    // Style formats are written whether or not a cell style names them, and
    // the kept cell formats whether or not a cell uses them: their parts stay
    // with them.
    for (int i = 0; i < ss.StyleXFs().Count(); ++i)
        if (TXc12XF* xf = ss.StyleXFs().GetItems(i); xf && xf->UseCount() <= 0)
            ss.XFEditor().UseXF(xf);
    for (int i = 0; i < ss.XFs().GetLockedCount(); ++i)
        ss.XFEditor().UseXF(ss.XFs().GetItems(i));
    ReadDxfs(s);
    ReadTableStyles(s);
    if (bad > 0)
        Warn(xrwStyleIndex,
             QStringLiteral("%1 style references name no entry of the style sheet; the first entry is used").arg(bad));
}

// Read first: the colours of the fonts, fills and borders resolve through the palette.
void TXLSReadXLSX::ReadColors(const TXLSXReadStyles& s) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    ReadPalette(s.IndexedColors, ss.IndexedColors());
    for (const TXLSXReadColor& c : s.MruColors)
        ss.MruColors().AddColor(ReadColor(c));
}

// An index that names no entry falls back to the first entry (a missing
// font gets a default font of its own), and counts.
int TXLSReadXLSX::ReadXFs(TXc12XFs& list, const std::vector<TXLSXReadXF>& items, TXc12XFs* styleXFs) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    TXc12Fonts& fonts = ss.Fonts();
    TXc12Fills& fills = ss.Fills();
    TXc12Borders& borders = ss.Borders();
    TXc12NumberFormats& nf = ss.NumFmts();
    int bad = 0;
    const int kept = list.GetLockedCount();
    for (size_t i = 0; i < items.size(); ++i) {
        const TXLSXReadXF& x = items[i];
        TXc12XF* xf = int(i) < kept ? list.GetItems(int(i)) : list.Add();
        xf->SetApply(x.Apply);
        if (x.FillId < uint32_t(fills.Count()))
            xf->SetFill(fills.GetItems(int(x.FillId)));
        else
            ++bad, xf->SetFill(fills.GetDefault());
        if (x.BorderId < uint32_t(borders.Count()))
            xf->SetBorder(borders.GetItems(int(x.BorderId)));
        else
            ++bad, xf->SetBorder(borders.GetDefault());
        if (x.FontId < uint32_t(fonts.Count())) {
            xf->SetFont(fonts.GetItems(int(x.FontId)));
        } else {
            ++bad;
            TXc12Font* f = fonts.Add();
            f->Assign(*fonts.GetDefault());
            xf->SetFont(f);
        }
        if (x.NumFmtId < uint32_t(nf.Count()) && nf.GetItems(int(x.NumFmtId)))
            xf->SetNumberFormat(nf.GetItems(int(x.NumFmtId)));
        else
            ++bad, xf->SetNumberFormat(nf.GetItems(0));
        if (styleXFs && styleXFs->Count() > 0)
            xf->SetStyleXF(styleXFs->GetItems(x.XfId < uint32_t(styleXFs->Count()) ? int(x.XfId) : 0));
        if (x.HasAlignment)
            ReadAlignment(xf->GetAlignment(), x);
        if (x.HasProtection)
            xf->SetProtection(x.Protection);
        xf->SetQuotePrefix(x.QuotePrefix);
        xf->SetPivotButton(x.PivotButton);
    }
    return bad;
}

// Rules, filters and tables name differential formats by their position, so
// every one read keeps its place.
void TXLSReadXLSX::ReadDxfs(const TXLSXReadStyles& s) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    ss.DXFs().Given = s.HasDxfs;
    for (const TXLSXReadDxf& r : s.Dxfs) {
        TXc12DXF* d = ss.DXFs().Add();
        if (r.HasFont) {
            TXc12Font& f = *d->CreateFont();
            ReadFont(f, r.Font);
            if (!r.Font.Color.Present)
                f.SetColor(GivenColor(r.Font.Color, true));
            d->SetFontStyleGiven(r.FontStyleGiven);
        }
        if (r.HasNumFmt) {
            TXc12NumberFormat* n = d->CreateNumberFormat();
            n->SetFormatCode(r.FormatCode);
            n->Index = r.NumFmtId;
        }
        if (r.HasFill) {
            ReadFill(*d->CreateFill(), r.Fill, true);
            d->SetFillPatternGiven(r.Fill.Gradient || r.Fill.PatternGiven);
        }
        if (r.Cell.HasAlignment)
            ReadAlignment(*d->CreateAlignment(), r.Cell);
        if (r.HasBorder) {
            ReadBorder(*d->CreateBorder(), r.Border, true);
            d->SetBorderSidesGiven(r.BorderSidesGiven);
            d->SetBorderOptionsGiven(r.BorderOptionsGiven);
        }
        if (r.Cell.HasProtection)
            d->SetProtection(r.Cell.Protection);
    }
}

// Table styles name differential formats by their position.
void TXLSReadXLSX::ReadTableStyles(const TXLSXReadStyles& s) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    TXc12TableStyles& styles = ss.TableStyles();
    styles.DefaultTableStyle = s.DefaultTableStyle;
    styles.DefaultPivotStyle = s.DefaultPivotStyle;
    int bad = 0;
    for (const TXLSXReadTableStyle& r : s.TableStyles) {
        TXc12TableStyle* t = styles.Add();
        t->SetName(r.Name);
        t->SetPivot(r.Pivot);
        t->SetTable(r.Table);
        for (const auto& e : r.Elements) {
            TXc12TableStyleElement* m = t->GetElements().Add();
            m->SetType(uint8_t(e.Type));
            m->SetSize(int(e.Size));
            if (e.DxfId >= ss.DXFs().Count())
                ++bad;
            else if (e.DxfId >= 0)
                m->SetDXF(ss.DXFs().GetItems(e.DxfId));
        }
    }
    if (bad > 0)
        Warn(xrwStyleIndex,
             QStringLiteral("%1 table style elements name no differential format; they are read without one").arg(bad));
}

TXc12Font* TXLSReadXLSX::FindRunFont(const TXLSXReadFont& s) {
    TXc12Font probe;
    ReadFont(probe, s);
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    // A run font the style sheet lacks joins it instead of failing the read.
    if (!ss.Fonts().Find(probe)) {
        auto font = std::make_unique<TXc12Font>();
        font->Assign(probe);
        ss.Fonts().AddFont(std::move(font));
    }
    return ss.XFEditor().FindFont(probe);
}

void TXLSReadXLSX::ReadSharedStrings() {
    // Each run of a rich string looks its font up; meanwhile fonts are only appended.
    TXc12FontLookupPass fontLookup(FManager.StyleSheet().Fonts());
    FPackage->ReadSharedStrings([this](const TXLSXReadString& s) { ReadSharedString(s); });
}

void TXLSReadXLSX::ReadSharedString(const TXLSXReadString& s) {
    if (s.Text.size() > TXc12DataSST::MaxTextLength) {
        // Kept empty; a cell that shows it fails the read naming itself.
        FLongShared[FManager.SST().Count()] = s.Text.size();
        FManager.SST().AddString(QString());
        return;
    }
    const QString& text = s.Text;
    const std::vector<TXc12FontRun> runs = ReadRichText(s, int(text.size()));
    if (runs.empty())
        FManager.SST().AddString(text);
    else
        FManager.SST().AddRichString(text, runs.data(), int(runs.size()));
}

std::vector<TXc12FontRun> TXLSReadXLSX::ReadRichText(const TXLSXReadString& s, int length) {
    std::vector<TXc12FontRun> runs;
    runs.reserve(s.Runs.size());
    for (const auto& r : s.Runs) {
        // A run without properties keeps the cell's font; leading the text it needs no run.
        if (r.Position >= length || (!r.HasFont && runs.empty()))
            continue;
        TXc12FontRun run;
        run.Index = r.Position;
        run.Font = r.HasFont ? FindRunFont(r.Font) : nullptr;
        runs.push_back(run);
    }
    return runs;
}
