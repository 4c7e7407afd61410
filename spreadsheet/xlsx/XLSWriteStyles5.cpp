// The styles part and the copying of one style record into one element.
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include <algorithm>

namespace {

// The ordinal of "none" in the underline values.
constexpr uint8_t UnderlineNone = 4;

}  // namespace

// General (0) and bottom (2) alignment are the defaults.
void TXLSWriteXLSX::WriteAlignment(const TXc12CellAlignment& a, TCT_CellAlignment& e) {
    // UnsetIfDefault answers 255 when the value equals the default given beside it, and the
    // attribute is then left out. Bottom alignment, 2, writes nothing, while a vertical value of 1
    // is written as 1.
    if (const uint8_t h = UnsetIfDefault(a.GetHorizAlignment(), 0); h != 255)
        e.SetHorizontal(h);
    if (const uint8_t v = UnsetIfDefault(a.GetVertAlignment(), 2); v != 255)
        e.SetVertical(v);
    if (a.GetRotation() != 0)
        e.SetTextRotation(uint32_t(a.GetRotation()));
    if (a.GetIndent() != 0)
        e.SetIndent(uint32_t(a.GetIndent()));
    if (a.GetRelativeIndent() != 0)
        e.SetRelativeIndent(a.GetRelativeIndent());
    if (a.GetReadingOrder() != 0)
        e.SetReadingOrder(a.GetReadingOrder());
    // The options byte packs three switches: 1 wraps, 2 shrinks, 4 justifies the last line. A
    // value of 5 writes wrap and justify and leaves shrink out. A switch that is off is left out,
    // not written as false.
    if (a.GetOptions() & 1)
        e.SetWrapText(true);
    if (a.GetOptions() & 2)
        e.SetShrinkToFit(true);
    if (a.GetOptions() & 4)
        e.SetJustifyLastLine(true);
}

// Bit 1 is locked and bit 2 is hidden. Both attributes are set whatever their value, so 0 gives
// locked false and hidden false, and 3 gives both true. Callers decide whether the element is
// wanted at all.
void TXLSWriteXLSX::WriteProtection(uint8_t p, TCT_CellProtection& e) {
    e.SetLocked(p & 1);
    e.SetHidden(p & 2);
}

// A side without a line gets neither style nor colour, even if the model still holds a colour for
// it. The element is then left untouched, and a caller that needs it to appear empty must set its
// Present flag.
void TXLSWriteXLSX::WriteBorderSide(const TXc12BorderPr& side, TCT_BorderPr& e) {
    if (side.Style != cbsNone)
        e.SetStyle(side.Style);
    if (side.Style != cbsNone)
        WriteColor(side.Color, *e.Color);
}

// A fill is written either as a gradient or as a pattern. The two flags matter for patterns only:
// differential marks the fill of a differential format, and patternGiven says whether that format
// named a pattern type itself.
void TXLSWriteXLSX::WriteFill(const TXc12Fill& fill, TCT_Fill& e, bool differential, bool patternGiven) {
    // A fill marked as gradient but without a gradient object falls through to the pattern branch.
    if (const TXc12GradientFill* g = fill.GetIsGradient() ? fill.GetGradientFill() : nullptr) {
        TCT_GradientFill& ge = *e.GradientFill;
        for (int i = 0; i < g->GetStops().Count(); ++i) {
            TCT_GradientStop* s = ge.Stop->Add();
            const TXc12GradientStop* stop = g->GetStops().GetItems(i);
            s->SetPosition(stop->GetPosition());
            WriteColor(stop->GetColor(), *s->Color);
        }
        if (g->GetType() != 0)
            ge.SetType(g->GetType());
        if (g->GetDegree() != 0)
            ge.SetDegree(g->GetDegree());
        // Edges are guarded by flag bits and not by their value, so an edge given as 0 is still
        // written, while one that was never given stays out.
        if (g->EdgeFlags() & 1)
            ge.SetLeft(g->GetLeft());
        if (g->EdgeFlags() & 2)
            ge.SetRight(g->GetRight());
        if (g->EdgeFlags() & 4)
            ge.SetTop(g->GetTop());
        if (g->EdgeFlags() & 8)
            ge.SetBottom(g->GetBottom());
        return;
    }
    TCT_PatternFill& pe = *e.PatternFill;
    if (differential) {
        // A differential fill is a partial override: the pattern type goes out only if the format
        // gave one, even when it is none, and the colours go out without regard to the pattern.
        // With patternGiven false, a fill with just a background colour writes that colour alone.
        pe.AssignedFlags |= TXPGBase::Present;
        if (patternGiven)
            pe.SetPatternType(fill.GetPatternType());
        WriteColor(fill.GetFgColor(), *pe.FgColor);
        WriteColor(fill.GetBgColor(), *pe.BgColor);
        return;
    }
    // The flag keeps the pattern element in the output even when nothing is set on it, which
    // happens for a fill of pattern none: its type is the default, and its colours are skipped
    // below.
    pe.AssignedFlags |= TXPGBase::Present;
    if (const uint8_t pattern = UnsetIfDefault(fill.GetPatternType(), efpNone); pattern != 255)
        pe.SetPatternType(pattern);
    if (fill.GetPatternType() != efpNone) {
        WriteColor(fill.GetFgColor(), *pe.FgColor);
        WriteColor(fill.GetBgColor(), *pe.BgColor);
    }
}

// Kind selects which one of the colour forms is filled: 0 automatic, 1 palette index, 2 direct
// colour, 3 theme index. Any other kind returns before the tint is set, so the element stays
// untouched and callers may pass an unset colour without checking it.
void TXLSWriteXLSX::WriteColor(const TXc12Color& color, TCT_Color& e) {
    switch (color.Kind) {
    case 0: e.Auto = true; break;
    case 1: e.Indexed = color.Index; break;
    // A nonzero ARGB wins, alpha included. With ARGB at 0 the plain value is made opaque: 0x123456
    // becomes 0xFF123456.
    case 2: e.SetRgb(color.ARGB ? color.ARGB : color.Value | 0xFF000000U); break;
    case 3: e.Theme = color.Index; break;
    default: return;
    }
    e.Tint = color.Tint;
}

// Shared by cell fonts and text run fonts, whose elements have the same members except for the one
// holding the name; that is why the two callers set the name themselves. Values at their default
// are left out, and a style bit that is off writes nothing. WriteDxfs adds the explicit false
// values afterwards where a format needs them.
template <class E>
static void WriteFontParts(const TXc12Font& font, E& e) {
    if (font.GetCharset() != 0)
        e.Charset->SetVal(font.GetCharset());
    if (font.GetFamily() != 0)
        e.Family->SetVal(font.GetFamily());
    const uint8_t st = font.GetStyle();
    if (st & xfsBold)
        e.B->SetVal(true);
    if (st & xfsItalic)
        e.I->SetVal(true);
    if (st & xfsStrikeOut)
        e.Strike->SetVal(true);
    if (st & xfsOutline)
        e.Outline->SetVal(true);
    if (st & xfsShadow)
        e.Shadow->SetVal(true);
    if (st & xfsCondense)
        e.Condense->SetVal(true);
    if (st & xfsExtend)
        e.Extend->SetVal(true);
    TXLSWriteXLSX::WriteColor(font.GetColor(), *e.Color);
    // A size of zero or below counts as not given.
    if (font.GetSize() > 0)
        e.Sz->SetVal(font.GetSize());
    // The element's underline values lie one below the model's, so a model value of 2 is written
    // as 1. None is tested first and never reaches the subtraction.
    if (font.GetUnderline() != xulNone)
        e.U->SetVal(uint8_t(font.GetUnderline() - 1));
    if (font.GetSubSuperscript() != xssNone)
        e.VertAlign->SetVal(font.GetSubSuperscript());
    if (font.GetScheme() != 0)
        e.Scheme->SetVal(font.GetScheme());
}

// The name goes into Name here and into RFont in WriteRunFont; an empty name is left out in both.
void TXLSWriteXLSX::WriteFont(const TXc12Font& font, TCT_Font& e) {
    if (!font.GetName().isEmpty())
        e.Name->SetVal(font.GetName());
    WriteFontParts(font, e);
}

void TXLSWriteXLSX::WriteRunFont(const TXc12Font& font, TCT_RPrElt& e) {
    if (!font.GetName().isEmpty())
        e.RFont->SetVal(font.GetName());
    WriteFontParts(font, e);
}

// Fills the shared write document's stylesheet root list by list and stores it into the new styles
// part. The root is cleared first because the same document serves other parts. The lists keep
// their order and their empty positions, since cell formats refer to fonts, fills and borders by
// position. The kept content comes last, but before StoreRoot, so that it is part of what is
// saved.
void TXLSWriteXLSX::WriteStyles() {
    TOPCItem* part = FPackage.Container().AddStyles();
    DeclareNamespaces(false);
    TCT_Stylesheet& root = *FWriteDoc->GetStyleSheet();
    root.Clear();
    WriteNumberFormats(root);
    WriteFonts(root);
    WriteFills(root);
    WriteBorders(root);
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    // Style xfs and cell xfs go through the same WriteXfs, which tells them apart by the address
    // of the list it is given.
    root.CellStyleXfs->SetCount(uint32_t(ss.StyleXFs().Count()));
    WriteXfs(ss.StyleXFs(), *root.CellStyleXfs->Xf);
    root.CellXfs->SetCount(uint32_t(ss.XFs().Count()));
    WriteXfs(ss.XFs(), *root.CellXfs->Xf);
    WriteCellStyles(root);
    WriteDxfs(root);
    WriteTableStyles(root);
    WriteColors(root);
    WriteKeptStyles(root);
    StoreRoot(part, TSmlPart::StyleSheet);
}

// Built-in formats are skipped because their ids need no definition. Skipping does not disturb
// references, as each written format carries its own id; the count is therefore the number
// written, not the length of the list. With no custom format the element is not touched.
void TXLSWriteXLSX::WriteNumberFormats(TCT_Stylesheet& root) {
    TXc12NumberFormats& list = FManager.StyleSheet().NumFmts();
    uint32_t n = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TXc12NumberFormat* f = list.GetItems(i);
        if (!f || !f->IsCustom())
            continue;
        TCT_NumFmt* e = root.NumFmts->NumFmt->Add();
        e->SetNumFmtId(uint32_t(f->Index));
        e->SetFormatCode(f->GetFormatCode());
        ++n;
    }
    if (n > 0)
        root.NumFmts->SetCount(n);
}

// An empty position still adds a font element without content. Dropping it would move every later
// font down by one, and the font ids in the xfs would point at the wrong entries.
void TXLSWriteXLSX::WriteFonts(TCT_Stylesheet& root) {
    TXc12Fonts& list = FManager.StyleSheet().Fonts();
    root.Fonts->SetCount(uint32_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        TCT_Font* e = root.Fonts->Font->Add();
        if (TXc12Font* f = list.GetItems(i))
            WriteFont(*f, *e);
    }
}

// As with the fonts, each position is kept. An empty one is written as a pattern fill of type
// none, so its element has content.
void TXLSWriteXLSX::WriteFills(TCT_Stylesheet& root) {
    TXc12Fills& list = FManager.StyleSheet().Fills();
    for (int i = 0; i < list.Count(); ++i) {
        TCT_Fill* e = root.Fills->Fill->Add();
        if (TXc12Fill* f = list.GetItems(i))
            WriteFill(*f, *e);
        else
            e->PatternFill->SetPatternType(efpNone);
    }
    root.Fills->SetCount(uint32_t(list.Count()));
}

void TXLSWriteXLSX::WriteBorders(TCT_Stylesheet& root) {
    TXc12Borders& list = FManager.StyleSheet().Borders();
    root.Borders->SetCount(uint32_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        TCT_Border* e = root.Borders->Border->Add();
        // Marked present before the border is looked at, so an empty position also writes its
        // element and the border ids stay right.
        e->AssignedFlags |= TXPGBase::Present;
        if (TXc12Border* b = list.GetItems(i))
            WriteBorder(*b, *e);
    }
}

// The options bits are 1 for diagonal down, 2 for diagonal up and 4 for outline; a value of 3 sets
// both diagonals. WriteDxfs reads the same bits but also writes attributes that are off.
void TXLSWriteXLSX::WriteBorder(const TXc12Border& b, TCT_Border& e) {
    if (b.GetOptions() & 2)
        e.SetDiagonalUp(true);
    if (b.GetOptions() & 1)
        e.SetDiagonalDown(true);
    if (b.GetOptions() & 4)
        e.SetOutline(true);
    // The four sides and the diagonal stand in every border, empty when they have no line.
    auto side = [&](TXc12Border::Line line, TCT_BorderPr& pr) {
        WriteBorderSide(b.GetLine(line), pr);
        // WriteBorderSide leaves a side without a line untouched, so it is this flag that makes
        // the empty element appear.
        pr.AssignedFlags |= TXPGBase::Present;
    };
    side(TXc12Border::Left, *e.Left);
    side(TXc12Border::Right, *e.Right);
    side(TXc12Border::Top, *e.Top);
    side(TXc12Border::Bottom, *e.Bottom);
    side(TXc12Border::Diagonal, *e.Diagonal);
    // The inner lines, unlike the five sides above, are left out entirely when they have no style.
    if (b.GetLine(TXc12Border::Vertical).Style != cbsNone)
        WriteBorderSide(b.GetLine(TXc12Border::Vertical), *e.Vertical);
    if (b.GetLine(TXc12Border::Horizontal).Style != cbsNone)
        WriteBorderSide(b.GetLine(TXc12Border::Horizontal), *e.Horizontal);
}

// Indexes into the lists as they are written; an empty position keeps its
// place as an xf of zeros.
void TXLSWriteXLSX::WriteXfs(TXc12XFs& list, TCT_XfXpgList& elements) {
    for (int i = 0; i < list.Count(); ++i) {
        TCT_Xf* e = elements.Add();
        TXc12XF* xf = list.GetItems(i);
        // The four ids are set before the null check, so an empty position is complete as it
        // stands.
        e->SetNumFmtId(0);
        e->SetFontId(0);
        e->SetFillId(0);
        e->SetBorderId(0);
        if (!xf)
            continue;
        const uint8_t apply = xf->GetApply();
        if (apply & 0x01)
            e->SetApplyNumberFormat(true);
        if (apply & 0x02)
            e->SetApplyFont(true);
        if (apply & 0x04)
            e->SetApplyFill(true);
        if (apply & 0x08)
            e->SetApplyBorder(true);
        if (apply & 0x10)
            e->SetApplyAlignment(true);
        if (apply & 0x20)
            e->SetApplyProtection(true);
        // Index is signed and the id is not: without the clamp, -1 would turn into 4294967295. The
        // same guard stands on the other ids taken from Index.
        if (xf->GetNumberFormat())
            e->SetNumFmtId(uint32_t(std::max(0, xf->GetNumberFormat()->Index)));
        if (xf->GetFont())
            e->SetFontId(uint32_t(std::max(0, xf->GetFont()->Index)));
        if (xf->GetFill())
            e->SetFillId(uint32_t(std::max(0, xf->GetFill()->Index)));
        if (xf->GetBorder())
            e->SetBorderId(uint32_t(std::max(0, xf->GetBorder()->Index)));
        // Only cell xfs name a style xf. For the style xfs themselves the attribute is left out; a
        // cell xf without a style falls back to 0, the first style xf.
        if (&list == &FManager.StyleSheet().XFs())
            e->SetXfId(xf->GetStyleXF() ? uint32_t(std::max(0, xf->GetStyleXF()->Index)) : 0);
        WriteAlignment(xf->GetAlignment(), *e->Alignment);
        // 1 means locked and not hidden, the default, and needs no element. A value of 0 does need
        // one, to say that the cell is unlocked.
        if (xf->GetProtection() != 1)
            WriteProtection(xf->GetProtection(), *e->Protection);
        if (xf->GetQuotePrefix())
            e->SetQuotePrefix(true);
        if (xf->GetPivotButton())
            e->SetPivotButton(true);
    }
}

// Empty entries are skipped here, since each style names its xf by id and does not depend on its
// own position. The count is the number of styles written.
void TXLSWriteXLSX::WriteCellStyles(TCT_Stylesheet& root) {
    TXc12CellStyles& list = FManager.StyleSheet().CellStyles();
    uint32_t n = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TXc12CellStyle* s = list.GetItems(i);
        if (!s)
            continue;
        TCT_CellStyle* e = root.CellStyles->CellStyle->Add();
        e->SetName(s->GetName());
        e->SetXfId(s->GetXF() ? uint32_t(std::max(0, s->GetXF()->Index)) : 0);
        // A negative id marks a style that is not built in. 0 is a real built-in id, so the test
        // must let it through.
        if (s->GetBuiltinId() >= 0)
            e->SetBuiltinId(uint32_t(s->GetBuiltinId()));
        if (s->GetILevel() != 0)
            e->SetILevel(uint32_t(s->GetILevel()));
        if (s->GetHidden())
            e->SetHidden(true);
        if (s->GetCustomBuiltin())
            e->SetCustomBuiltin(true);
        ++n;
    }
    if (n > 0)
        root.CellStyles->SetCount(n);
}

void TXLSWriteXLSX::WriteDxfs(TCT_Stylesheet& root) {
    // An empty list only where the workbook read had one.
    TXc12DXFs& list = FManager.StyleSheet().DXFs();
    if (list.Count() == 0 && !list.Given)
        return;
    root.Dxfs->AssignedFlags |= TXPGBase::Present;
    root.Dxfs->SetCount(uint32_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        TCT_Dxf* e = root.Dxfs->Dxf->Add();
        // Table styles refer to these formats by position, so an empty entry is marked present and
        // keeps its place.
        e->AssignedFlags |= TXPGBase::Present;
        TXc12DXF* d = list.GetItems(i);
        if (!d)
            continue;
        if (const TXc12Font* f = d->GetFont()) {
            WriteFont(*f, *e->Font);
            e->Font->AssignedFlags |= TXPGBase::Present;
            // Style bits the format turns off are written as false.
            const TXPGChild<TCT_BooleanProperty>* bits[] = {&e->Font->B,       &e->Font->I,      &e->Font->Strike,
                                                            &e->Font->Outline, &e->Font->Shadow, &e->Font->Condense,
                                                            &e->Font->Extend};
            // The array follows the order of the style bits, bit 0 for bold up to bit 6 for
            // extend, and must stay in step with them. If bits 0 and 1 are given and only bit 0 is
            // on, WriteFont has already written bold as true and this loop adds italic as false.
            for (int b = 0; b < 7; ++b)
                if ((d->GetFontStyleGiven() & (1u << b)) && !(f->GetStyle() & (1u << b)))
                    (*bits[b])->SetVal(false);
        }
        // A number format without a code is dropped as a whole, id included.
        if (d->GetNumberFormat() && !d->GetNumberFormat()->GetFormatCode().isEmpty()) {
            e->NumFmt->SetNumFmtId(uint32_t(std::max(0, d->GetNumberFormat()->Index)));
            e->NumFmt->SetFormatCode(d->GetNumberFormat()->GetFormatCode());
        }
        if (d->GetFill())
            WriteFill(*d->GetFill(), *e->Fill, true, d->GetFillPatternGiven());
        if (d->GetAlignment()) {
            WriteAlignment(*d->GetAlignment(), *e->Alignment);
            // WriteAlignment leaves defaults out, so a format whose alignment is all defaults
            // would otherwise lose the element.
            e->Alignment->AssignedFlags |= TXPGBase::Present;
        }
        if (const TXc12Border* b = d->GetBorder()) {
            TCT_Border& be = *e->Border;
            be.AssignedFlags |= TXPGBase::Present;
            // An attribute the format gave goes back, also at its default;
            // outline is on unless the format turns it off.
            const uint8_t options = b->GetOptions(), given = d->GetBorderOptionsGiven();
            // Written when the bit is on or was given: options 0 with given 2 writes diagonal up
            // as false, while 0 with 0 writes nothing.
            if ((options | given) & 2)
                be.SetDiagonalUp((options & 2) != 0);
            if ((options | given) & 1)
                be.SetDiagonalDown((options & 1) != 0);
            if (!(options & 4) || (given & 4))
                be.SetOutline((options & 4) != 0);
            // In the order of the sides-given bits.
            const std::pair<TXc12Border::Line, TCT_BorderPr*> sides[] = {
                {TXc12Border::Left, be.Left.get()},
                {TXc12Border::Right, be.Right.get()},
                {TXc12Border::Top, be.Top.get()},
                {TXc12Border::Bottom, be.Bottom.get()},
                {TXc12Border::Diagonal, be.Diagonal.get()},
                {TXc12Border::Vertical, be.Vertical.get()},
                {TXc12Border::Horizontal, be.Horizontal.get()}};
            // Bit k of the given sides belongs to entry k of the array, so 0x10 stands for the
            // diagonal. A side is skipped only if it was not given and has no line. One given
            // without a line goes out as an element without a style, and its colour is still
            // handed to WriteColor.
            for (int k = 0; k < 7; ++k) {
                const TXc12BorderPr& line = b->GetLine(sides[k].first);
                if (!(d->GetBorderSidesGiven() & (1u << k)) && line.Style == cbsNone)
                    continue;
                TCT_BorderPr& side = *sides[k].second;
                side.AssignedFlags |= TXPGBase::Present;
                if (line.Style != cbsNone)
                    side.SetStyle(line.Style);
                WriteColor(line.Color, *side.Color);
            }
        }
        if (d->HasProtection()) {
            WriteProtection(d->GetProtection(), *e->Protection);
            e->Protection->AssignedFlags |= TXPGBase::Present;
        }
    }
}

// Writes nothing when there are neither table styles nor default names. A default name alone is
// enough to write the element, then with a count of 0.
void TXLSWriteXLSX::WriteTableStyles(TCT_Stylesheet& root) {
    TXc12TableStyles& list = FManager.StyleSheet().TableStyles();
    if (list.Count() == 0 && list.DefaultTableStyle.isEmpty() && list.DefaultPivotStyle.isEmpty())
        return;
    TCT_TableStyles& e = *root.TableStyles;
    e.AssignedFlags |= TXPGBase::Present;
    e.SetCount(uint32_t(list.Count()));
    if (!list.DefaultTableStyle.isEmpty())
        e.SetDefaultTableStyle(list.DefaultTableStyle);
    if (!list.DefaultPivotStyle.isEmpty())
        e.SetDefaultPivotStyle(list.DefaultPivotStyle);
    TXc12DXFs& dxfs = FManager.StyleSheet().DXFs();
    for (int i = 0; i < list.Count(); ++i) {
        TXc12TableStyle* t = list.GetItems(i);
        if (!t)
            continue;
        TCT_TableStyle* te = e.TableStyle->Add();
        te->SetName(t->GetName());
        // Both switches count as on when absent, so only false is written.
        if (!t->GetPivot())
            te->SetPivot(false);
        if (!t->GetTable())
            te->SetTable(false);
        TXc12TableStyleElements& elements = t->GetElements();
        te->SetCount(uint32_t(elements.Count()));
        for (int j = 0; j < elements.Count(); ++j) {
            const TXc12TableStyleElement* m = elements.GetItems(j);
            TCT_TableStyleElement* ee = te->TableStyleElement->Add();
            // 255 marks a type that is not set and is written as 0.
            ee->SetType(m->GetType() == 255 ? 0 : m->GetType());
            if (m->GetSize() != 1)
                ee->SetSize(uint32_t(m->GetSize()));
            // The position the format has in the list as written.
            const int dxf = m->GetDXF() ? dxfs.IndexOfObject(m->GetDXF()) : -1;
            // An element without a format, or with one that is not in the list, gets no format id;
            // the -1 is never written.
            if (dxf >= 0)
                ee->SetDxfId(uint32_t(dxf));
        }
    }
}

// The workbook's palette when it has one of its own, and the recently used colours.
void TXLSWriteXLSX::WriteColors(TCT_Stylesheet& root) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    TXc12IndexColorObjs& palette = ss.IndexedColors();
    // At most 64 entries are written. An empty palette adds nothing, because the element is
    // reached only inside the loop.
    for (int i = 0; i < palette.Count() && i < 64; ++i) {
        const uint32_t rgb = palette.GetItems(i)->GetRGB();
        // The model keeps red in the low byte and the file wants alpha, red, green, blue from the
        // top. With alpha 0xFF, 0x112233 becomes 0xFF332211: the outer bytes change places and
        // green stays.
        root.Colors->IndexedColors->RgbColor->Add()->SetRgb(uint32_t(palette.GetItems(i)->GetAlpha()) << 24 |
                                                            ((rgb & 0xFF) << 16) | (rgb & 0xFF00) |
                                                            ((rgb >> 16) & 0xFF));
    }
    for (int i = 0; i < ss.MruColors().Count(); ++i)
        WriteColor(ss.MruColors().GetItems(i)->GetColor(), *root.Colors->MruColors->Color->Add());
}

// What the model does not hold of a read style sheet goes back as it was read.
void TXLSWriteXLSX::WriteKeptStyles(TCT_Stylesheet& root) {
    // Null for a workbook that holds no kept parts from a read; the styles then consist of the
    // model's content alone.
    auto* kept = dynamic_cast<TXLSXKeptWorkbook*>(FManager.Workbook().Kept.get());
    if (!kept)
        return;
    const TCT_Stylesheet& read = *kept->Styles->GetStyleSheet();
    root.ExtLst->Assign(*read.ExtLst);
    root.CopyAlternates(read);
    const TXPGRootAttributes& declared = kept->Styles->Root()->Attributes;
    // The extension list and alternate contents copied above may use prefixes of the read part.
    // Without these declarations the stored part could hold undeclared prefixes.
    for (int i = 0; i < declared.Count(); ++i)
        FWriteDoc->DeclarePrefix(declared.Name(i), declared.ValueAt(i));
}
