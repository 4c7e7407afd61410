#include "spreadsheet/model/Xc12StyleIndex.h"

void TXc12HashBuffer::AddText(const QString& text) {
    Add(int32_t(text.size()));
    FBytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

void TXc12HashBuffer::AddColor(const TXc12Color& color) {
    // Theme colours are equal when their tints lie within 0.0001 of each
    // other; any rounding of the tint would part some of those, so it stays out.
    TXc12Color key = color;
    if (key.Kind == 3)
        key.Tint = 0;
    Add(key.Kind);
    Add(Xc12ColorHash(key));
}

uint32_t Xc12StyleHash(const TXc12Font& font) {
    TXc12HashBuffer b;
    // Names compare without case.
    b.AddText(font.GetName().toUpper());
    b.Add(int32_t(font.GetCharset()));
    b.Add(int32_t(font.GetFamily()));
    b.Add(font.GetStyle());
    b.Add(font.GetUnderline());
    b.Add(font.GetSubSuperscript());
    b.AddColor(font.GetColor());
    b.AddDouble(font.GetSize());
    b.Add(font.GetScheme());
    return b.Result();
}

uint32_t Xc12StyleHash(const TXc12Fill& fill) {
    TXc12HashBuffer b;
    if (const TXc12GradientFill* g = fill.GetGradientFill()) {
        // Angle, edges and stop positions compare within a margin: only the
        // exact fields go into the hash.
        const TXc12GradientStopList& stops = g->GetStops();
        b.Add(uint8_t(1));
        b.Add(g->GetType());
        b.Add(int32_t(stops.Count()));
        for (int i = 0; i < stops.Count(); ++i)
            b.AddColor(stops.GetItems(i)->Color);
    } else {
        b.Add(uint8_t(0));
        b.Add(fill.GetPatternType());
        b.AddColor(fill.GetFgColor());
        b.AddColor(fill.GetBgColor());
    }
    return b.Result();
}

uint32_t Xc12StyleHash(const TXc12Border& border) {
    TXc12HashBuffer b;
    b.Add(border.GetOptions());
    for (int line = TXc12Border::Left; line <= TXc12Border::Vertical; ++line) {
        const TXc12BorderPr& pr = border.GetLine(TXc12Border::Line(line));
        b.Add(pr.Style);
        b.AddColor(pr.Color);
    }
    return b.Result();
}

uint32_t Xc12StyleHash(const TXc12NumberFormat& format) {
    TXc12HashBuffer b;
    b.AddText(format.GetFormatCode());
    return b.Result();
}

namespace {

template <class T>
void AddStylePart(TXc12HashBuffer& b, const T* part) {
    b.Add(uint8_t(part ? 1 : 0));
    if (part)
        b.Add(Xc12StyleHash(*part));
}

}  // namespace

uint32_t Xc12StyleHash(const TXc12XF& xf) {
    TXc12HashBuffer b;
    const TXc12CellAlignment& a = xf.GetAlignment();
    b.Add(a.GetHorizAlignment());
    b.Add(a.GetVertAlignment());
    b.Add(int32_t(a.GetRotation()));
    b.Add(a.GetOptions());
    b.Add(int32_t(a.GetIndent()));
    b.Add(int32_t(a.GetRelativeIndent()));
    b.Add(a.GetReadingOrder());
    b.Add(xf.GetProtection());
    AddStylePart(b, xf.GetNumberFormat());
    AddStylePart(b, xf.GetFont());
    AddStylePart(b, xf.GetFill());
    AddStylePart(b, xf.GetBorder());
    b.Add(xf.GetQuotePrefix());
    b.Add(xf.GetPivotButton());
    // Style formats are compared only when both have one: they stay out.
    return b.Result();
}

TXc12FontLookupPass::TXc12FontLookupPass(TXc12Fonts& fonts)
    : FFonts(fonts), FIndex(fonts), FOuter(fonts.LookupIndex()) {
    FFonts.SetLookupIndex(&FIndex);
}

TXc12FontLookupPass::~TXc12FontLookupPass() { FFonts.SetLookupIndex(FOuter); }
