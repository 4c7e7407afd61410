// The style sheet and the strings of an XLSX package, read into plain records.
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSReadXLSXPackageImpl.h"

namespace {

// Present marks the record as taken from an element. The overload below returns a default-made
// record for a missing child instead, and that difference decides later whether a font or border
// line gets the automatic colour, or a differential format leaves the colour out.
TXLSXReadColor ColorOf(const TCT_Color& c) {
    TXLSXReadColor r;
    r.Present = true;
    r.Auto = c.Auto;
    r.Indexed = c.Indexed;
    r.Rgb = c.Rgb;
    r.Theme = c.Theme;
    r.Tint = c.Tint;
    return r;
}

TXLSXReadColor ColorOf(const TXPGChild<TCT_Color>& c) { return Present(c) ? ColorOf(*c) : TXLSXReadColor(); }

// TCT_Font and the run properties TCT_RPrElt have the same children but the name.
template <class F>
TXLSXReadFont FontOf(const F& f, const TXPGChild<TCT_FontName>& name) {
    // The name comes in separately because cell fonts pass Name and text runs pass RFont. A child
    // that is missing leaves the record's own default in place, so later code can still tell it
    // from a value read.
    TXLSXReadFont r;
    if (Present(name))
        r.Name = name->Val;
    if (Present(f.Charset))
        r.Charset = f.Charset->Val;
    if (Present(f.Family))
        r.Family = f.Family->Val;
    const TXPGChild<TCT_BooleanProperty>* bits[] = {&f.B,      &f.I,        &f.Strike, &f.Outline,
                                                    &f.Shadow, &f.Condense, &f.Extend};
    for (int i = 0; i < 7; ++i)
        if (Present(*bits[i]) && (*bits[i])->Val)
            r.Style |= uint8_t(1u << i);
    // Values 0 to 3 move up by one and 4 or more become 0: 0 gives 1, 3 gives 4, 4 gives 0.
    if (Present(f.U))
        r.Underline = f.U->Val >= 4 ? 0 : f.U->Val + 1;
    if (Present(f.VertAlign))
        r.VertAlign = f.VertAlign->Val;
    if (Present(f.Scheme))
        r.Scheme = f.Scheme->Val;
    if (Present(f.Sz))
        r.Size = f.Sz->Val;
    r.Color = ColorOf(f.Color);
    return r;
}

}  // namespace

TXLSXReadFont XLSXReadPackage::RunFontOf(const TCT_RPrElt& f) { return FontOf(f, f.RFont); }

TXLSXReadString XLSXReadPackage::StringOf(const TCT_Rst& s) {
    TXLSXReadString r;
    // When there are runs the text is put together from them alone, and the string's own T is not
    // looked at.
    if (s.R.Made() && s.R->Count() > 0) {
        for (int i = 0; i < s.R->Count(); ++i) {
            const TCT_RElt* run = s.R->GetItems(i);
            TXLSXReadString::TRun out;
            // Taken before the run's text is appended, so it is the offset of the run's first
            // character in QString units. Runs "ab" and "cd" get positions 0 and 2 in "abcd".
            out.Position = int(r.Text.size());
            // A run without properties is still recorded, with HasFont unset; ReadRichText drops
            // it while it leads the text and otherwise gives it a null font.
            if (Present(run->RPr)) {
                out.HasFont = true;
                out.Font = FontOf(*run->RPr, run->RPr->RFont);
            }
            // A run without text adds nothing, so the run after it gets the same position.
            if (run->T.Made())
                r.Text += run->T->Content;
            r.Runs.push_back(std::move(out));
        }
    } else {
        r.Text = s.T->Content;
    }
    return r;
}

namespace {

TXLSXReadBorderLine LineOf(const TXPGChild<TCT_BorderPr>& b) {
    TXLSXReadBorderLine r;
    if (Present(b)) {
        r.Present = true;
        r.Style = b->Style;
        r.Color = ColorOf(b->Color);
    }
    return r;
}

// Shared by cell formats and differential formats. Each half is filled only when its element is
// there, and the two Has flags let the model keep its own alignment or protection otherwise.
void AlignmentOf(const TXPGChild<TCT_CellAlignment>& al, const TXPGChild<TCT_CellProtection>& p, TXLSXReadXF& r) {
    if (Present(al)) {
        const TCT_CellAlignment& a = *al;
        r.HasAlignment = true;
        // 255 never leaves this method: it becomes 0 for the horizontal and 2 for the vertical
        // alignment, since ReadAlignment passes both on without a check.
        r.Horizontal = a.Horizontal == 255 ? 0 : a.Horizontal;
        r.Vertical = a.Vertical == 255 ? 2 : a.Vertical;
        r.Rotation = int(a.TextRotation);
        r.AlignOptions = uint8_t((a.WrapText ? 1 : 0) | (a.ShrinkToFit ? 2 : 0) | (a.JustifyLastLine ? 4 : 0));
        r.Indent = int(a.Indent);
        r.RelativeIndent = a.RelativeIndent;
        r.ReadingOrder = int(a.ReadingOrder);
    }
    if (Present(p)) {
        r.HasProtection = true;
        r.Protection = TXLSReadXLSX::ReadProtection(*p);
    }
}

TXLSXReadFill FillOf(const TCT_Fill& f) {
    TXLSXReadFill r;
    // A pattern wins over a gradient, so at most one of the two flags is set here. With neither
    // element both stay unset, and ReadFill leaves the fill cleared.
    if (Present(f.PatternFill)) {
        const TCT_PatternFill& p = *f.PatternFill;
        r.Pattern = true;
        // Kept apart from the type, because a missing pattern type and a given type of 0 both end
        // up as 0 on the next line. Differential formats need to know which it was.
        r.PatternGiven = p.Has(TCT_PatternFill::aPatternType);
        r.PatternType = p.PatternType == 255 ? 0 : p.PatternType;
        r.Fg = ColorOf(p.FgColor);
        r.Bg = ColorOf(p.BgColor);
    } else if (Present(f.GradientFill)) {
        const TCT_GradientFill& g = *f.GradientFill;
        r.Gradient = true;
        r.GradientType = g.Type == 255 ? 0 : g.Type;
        r.Degree = g.Degree;
        // Left, right, top and bottom become bits 1, 2, 4 and 8, which ReadFill tests one by one.
        // Left and top given makes 5, and the model's right and bottom are then not set.
        const bool given[] = {g.Has(TCT_GradientFill::aLeft), g.Has(TCT_GradientFill::aRight),
                              g.Has(TCT_GradientFill::aTop), g.Has(TCT_GradientFill::aBottom)};
        for (int i = 0; i < 4; ++i)
            if (given[i])
                r.Edges |= uint8_t(1u << i);
        r.Left = g.Left;
        r.Right = g.Right;
        r.Top = g.Top;
        r.Bottom = g.Bottom;
        for (int i = 0; i < g.Stop->Count(); ++i)
            r.Stops.emplace_back(g.Stop->GetItems(i)->Position, ColorOf(g.Stop->GetItems(i)->Color));
    }
    return r;
}

TXLSXReadBorder BorderOf(const TCT_Border& b) {
    TXLSXReadBorder r;
    r.Options = uint8_t((b.DiagonalDown ? 1 : 0) | (b.DiagonalUp ? 2 : 0) | (b.Outline ? 4 : 0));
    // Start and End stand in for Left and Right only when those are missing; if both are there,
    // Left and Right win.
    r.Left = LineOf(Present(b.Left) ? b.Left : b.Start);
    r.Right = LineOf(Present(b.Right) ? b.Right : b.End);
    r.Top = LineOf(b.Top);
    r.Bottom = LineOf(b.Bottom);
    r.Diagonal = LineOf(b.Diagonal);
    r.Vertical = LineOf(b.Vertical);
    r.Horizontal = LineOf(b.Horizontal);
    return r;
}

// A differential format changes only what it names, so next to the values this keeps masks of what
// was given.
TXLSXReadDxf DxfOf(const TCT_Dxf& d) {
    TXLSXReadDxf r;
    if (Present(d.Font)) {
        const TCT_Font& f = *d.Font;
        r.HasFont = true;
        r.Font = FontOf(f, f.Name);
        const TXPGChild<TCT_BooleanProperty>* bits[] = {&f.B,      &f.I,        &f.Strike, &f.Outline,
                                                        &f.Shadow, &f.Condense, &f.Extend};
        // Here presence alone counts, whatever the value. A bold element with a false value sets
        // bit 1 in FontStyleGiven but not in Font.Style, which differs from no bold element at
        // all.
        for (int i = 0; i < 7; ++i)
            if (Present(*bits[i]))
                r.FontStyleGiven |= uint8_t(1u << i);
    }
    if (Present(d.NumFmt)) {
        r.HasNumFmt = true;
        r.NumFmtId = int(d.NumFmt->NumFmtId);
        r.FormatCode = d.NumFmt->FormatCode;
    }
    if (Present(d.Fill)) {
        r.HasFill = true;
        r.Fill = FillOf(*d.Fill);
    }
    if (Present(d.Border)) {
        r.HasBorder = true;
        r.Border = BorderOf(*d.Border);
        // Reads the lines BorderOf has just made, so a side that came from Start or End counts as
        // left or right. Bits run from Left as 1 to Horizontal as 64.
        const TXLSXReadBorderLine* sides[] = {&r.Border.Left,      &r.Border.Right,    &r.Border.Top,
                                              &r.Border.Bottom,    &r.Border.Diagonal, &r.Border.Vertical,
                                              &r.Border.Horizontal};
        for (int i = 0; i < 7; ++i)
            if (sides[i]->Present)
                r.BorderSidesGiven |= uint8_t(1u << i);
        // Same bit order as Options in BorderOf, so each given bit belongs to the value bit at the
        // same place.
        const int attrs[] = {TCT_Border::aDiagonalDown, TCT_Border::aDiagonalUp, TCT_Border::aOutline};
        for (int i = 0; i < 3; ++i)
            if (d.Border->Has(attrs[i]))
                r.BorderOptionsGiven |= uint8_t(1u << i);
    }
    AlignmentOf(d.Alignment, d.Protection, r.Cell);
    return r;
}

}  // namespace

uint8_t TXLSReadXLSX::ReadApplyFlags(const TCT_Xf& x) {
    // Bits from the lowest: number format 1, font 2, fill 4, border 8, alignment 16, protection
    // 32. Font and border together give 10.
    const bool apply[] = {x.ApplyNumberFormat, x.ApplyFont,      x.ApplyFill,
                          x.ApplyBorder,       x.ApplyAlignment, x.ApplyProtection};
    uint8_t bits = 0;
    for (int i = 0; i < 6; ++i)
        if (apply[i])
            bits |= uint8_t(1u << i);
    return bits;
}

uint8_t TXLSReadXLSX::ReadProtection(const TCT_CellProtection& p) {
    return uint8_t((p.Locked ? 1 : 0) | (p.Hidden ? 2 : 0));
}

namespace {

// The ids are copied unchecked. ReadXFs compares them with the lists of the model once those are
// filled.
TXLSXReadXF XFOf(const TCT_Xf& x) {
    TXLSXReadXF r;
    r.NumFmtId = x.NumFmtId;
    r.FontId = x.FontId;
    r.FillId = x.FillId;
    r.BorderId = x.BorderId;
    r.XfId = x.XfId;
    r.Apply = TXLSReadXLSX::ReadApplyFlags(x);
    AlignmentOf(x.Alignment, x.Protection, r);
    r.QuotePrefix = x.QuotePrefix;
    r.PivotButton = x.PivotButton;
    return r;
}

}  // namespace

bool TXLSXPackageReader::ReadStyles(TXLSXReadStyles& styles) {
    const QString part = FImpl->PartName(QStringLiteral("styles"));
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return FImpl->Data.Container.OpenStyles(); }, part);
    // No stream means no style sheet to read: the result is false and styles stays untouched.
    // Failures to open or parse throw instead.
    if (!s)
        return false;
    TXPGDocXLSX doc;
    FImpl->Load(std::move(s), doc, part, [] {});
    // Checked before the style sheet is fetched, since a well-formed part may have another root.
    if (doc.Root()->Read != TSmlPart::StyleSheet)
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" holds no style sheet").arg(part, FImpl->DisplayName));
    const TCT_Stylesheet* ss = doc.GetStyleSheet();
    if (Present(ss->NumFmts))
        for (int i = 0; i < ss->NumFmts->NumFmt->Count(); ++i) {
            const TCT_NumFmt* n = ss->NumFmts->NumFmt->GetItems(i);
            // Number formats carry their own id, unlike the fonts, fills and borders below, which
            // are named by position. Those must keep the file's order with no entry skipped, or
            // later ids would point at the wrong one.
            styles.NumFmts.emplace_back(int(n->NumFmtId), n->FormatCode);
        }
    if (Present(ss->Fonts))
        for (int i = 0; i < ss->Fonts->Font->Count(); ++i) {
            const TCT_Font* f = ss->Fonts->Font->GetItems(i);
            styles.Fonts.push_back(FontOf(*f, f->Name));
        }
    if (Present(ss->Fills))
        for (int i = 0; i < ss->Fills->Fill->Count(); ++i) {
            styles.Fills.push_back(FillOf(*ss->Fills->Fill->GetItems(i)));
        }
    if (Present(ss->Borders))
        for (int i = 0; i < ss->Borders->Border->Count(); ++i) {
            styles.Borders.push_back(BorderOf(*ss->Borders->Border->GetItems(i)));
        }
    if (Present(ss->CellStyleXfs))
        for (int i = 0; i < ss->CellStyleXfs->Xf->Count(); ++i)
            styles.StyleXFs.push_back(XFOf(*ss->CellStyleXfs->Xf->GetItems(i)));
    if (Present(ss->CellXfs))
        for (int i = 0; i < ss->CellXfs->Xf->Count(); ++i)
            styles.CellXFs.push_back(XFOf(*ss->CellXfs->Xf->GetItems(i)));
    if (Present(ss->CellStyles))
        for (int i = 0; i < ss->CellStyles->CellStyle->Count(); ++i) {
            const TCT_CellStyle* c = ss->CellStyles->CellStyle->GetItems(i);
            TXLSXReadStyles::TCellStyle r;
            r.Name = c->Name;
            // -1 keeps a missing id apart from a built-in id of 0.
            r.BuiltinId = c->Has(TCT_CellStyle::aBuiltinId) ? int(c->BuiltinId) : -1;
            r.XfId = c->XfId;
            r.Hidden = c->Hidden;
            r.CustomBuiltin = c->CustomBuiltin;
            styles.CellStyles.push_back(r);
        }
    if (Present(ss->Colors) && Present(ss->Colors->IndexedColors))
        for (int i = 0; i < ss->Colors->IndexedColors->RgbColor->Count(); ++i)
            styles.IndexedColors.push_back(ss->Colors->IndexedColors->RgbColor->GetItems(i)->Rgb);
    if (Present(ss->Colors) && Present(ss->Colors->MruColors))
        for (int i = 0; i < ss->Colors->MruColors->Color->Count(); ++i)
            styles.MruColors.push_back(ColorOf(*ss->Colors->MruColors->Color->GetItems(i)));
    // Tells an empty list from a missing one; ReadDxfs hands this on to the model.
    styles.HasDxfs = Present(ss->Dxfs);
    if (styles.HasDxfs)
        for (int i = 0; i < ss->Dxfs->Dxf->Count(); ++i)
            styles.Dxfs.push_back(DxfOf(*ss->Dxfs->Dxf->GetItems(i)));
    if (Present(ss->TableStyles)) {
        const TCT_TableStyles& ts = *ss->TableStyles;
        styles.DefaultTableStyle = ts.DefaultTableStyle;
        styles.DefaultPivotStyle = ts.DefaultPivotStyle;
        for (int i = 0; i < ts.TableStyle->Count(); ++i) {
            const TCT_TableStyle* t = ts.TableStyle->GetItems(i);
            TXLSXReadTableStyle r;
            r.Name = t->Name;
            r.Pivot = t->Pivot;
            r.Table = t->Table;
            for (int j = 0; j < t->TableStyleElement->Count(); ++j) {
                const TCT_TableStyleElement* e = t->TableStyleElement->GetItems(j);
                // An element without a format id gets -1, which ReadTableStyles passes over
                // without counting it as a bad reference.
                r.Elements.push_back(
                    {int(e->Type), e->Size, e->Has(TCT_TableStyleElement::aDxfId) ? int(e->DxfId) : -1});
            }
            styles.TableStyles.push_back(std::move(r));
        }
    }
    // Extensions (such as the later differential formats of slicers) and
    // alternate contents go back as read, with the declarations of their prefixes.
    TXPGDocXLSX& kept = *FImpl->KeptWorkbook->Styles;
    // doc ends with this method, so the kept document is filled from it rather than pointing to
    // it.
    kept.GetStyleSheet()->Assign(*ss);
    kept.Root()->Attributes = doc.Root()->Attributes;
    return true;
}
