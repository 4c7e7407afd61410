/*
 * Compares, counts and tidies the shared formatting records of a workbook. Cell formats point at
 * number formats, fonts, fills and borders held in the style sheet's lists, and the XF editor
 * raises or lowers the counts of a format and its records together. After reading, AfterRead turns
 * palette indexes into colours; before writing, BeforeWrite drops unused records and then
 * renumbers the lists. A record marked as kept stays whatever its count, which is how the defaults
 * survive.
 */
#include "spreadsheet/model/Xc12DataStyleSheet.h"

// ---- cell formats

bool TXc12XF::Equal(const TXLSStyleObject& other) const {
    const auto* x = dynamic_cast<const TXc12XF*>(&other);
    if (!x)
        return false;
    // Null equals only null. The same pointer is equal at once, and otherwise the contents decide,
    // so equal records at different addresses match.
    auto same = [](const TXLSStyleObject* a, const TXLSStyleObject* b) {
        if (!a || !b)
            return a == b;
        return a == b || a->Equal(*b);
    };
    if (!FAlignment.Equal(x->FAlignment) || FProtection != x->FProtection || !same(FNumFmt, x->FNumFmt) ||
        !same(FFont, x->FFont) || !same(FFill, x->FFill) || !same(FBorder, x->FBorder) ||
        FQuotePrefix != x->FQuotePrefix || FPivotButton != x->FPivotButton)
        return false;
    // Two parent formats are compared by Index, not by content, so their list must be numbered
    // correctly at this point.
    if (FStyleXF && x->FStyleXF)
        return FStyleXF->Index == x->FStyleXF->Index;
    return true;
}

// Shares the source's records instead of copying them. Index, use count and the kept mark are not
// among the fields copied here.
void TXc12XF::Assign(const TXc12XF& source) {
    FAlignment = source.FAlignment;
    FProtection = source.FProtection;
    FNumFmt = source.FNumFmt;
    FFont = source.FFont;
    FFill = source.FFill;
    FBorder = source.FBorder;
    SetStyleXF(source.FStyleXF);
    FQuotePrefix = source.FQuotePrefix;
    FPivotButton = source.FPivotButton;
}

// The kept mark stops BeforeWrite from removing or emptying the default format while no cell uses
// it.
void TXc12XFs::AddDefaults() { AddNew()->SetKept(true); }

// ---- differential formats

TXc12Font* TXc12DXF::CreateFont() {
    // Each part can be made once. The differential format owns it, and the caller gets a pointer
    // to fill in.
    if (FFont)
        RaiseXc12(QStringLiteral("DXF->Font is allready set"));
    FFont = std::make_unique<TXc12Font>();
    return FFont.get();
}

TXc12NumberFormat* TXc12DXF::CreateNumberFormat() {
    if (FNumFmt)
        RaiseXc12(QStringLiteral("DXF->NumFmt is allready set"));
    FNumFmt = std::make_unique<TXc12NumberFormat>();
    return FNumFmt.get();
}

TXc12Fill* TXc12DXF::CreateFill() {
    if (FFill)
        RaiseXc12(QStringLiteral("DXF->Fill is allready set"));
    FFill = std::make_unique<TXc12Fill>();
    return FFill.get();
}

TXc12Border* TXc12DXF::CreateBorder() {
    if (FBorder)
        RaiseXc12(QStringLiteral("DXF->Border is allready set"));
    FBorder = std::make_unique<TXc12Border>();
    return FBorder.get();
}

TXc12CellAlignment* TXc12DXF::CreateAlignment() {
    if (FAlignment)
        RaiseXc12(QStringLiteral("DXF->Alignment is allready set"));
    FAlignment = std::make_unique<TXc12CellAlignment>();
    return FAlignment.get();
}

// ---- cell styles, table styles, colours

bool TXc12CellStyle::Equal(const TXLSStyleObject& other) const {
    const auto* c = dynamic_cast<const TXc12CellStyle*>(&other);
    if (!c || FBuiltinId != c->FBuiltinId || FCustomBuiltin != c->FCustomBuiltin || FHidden != c->FHidden ||
        FILevel != c->FILevel || FName != c->FName)
        return false;
    // With a format missing on either side, the styles are equal only if both lack one.
    if (!FXF || !c->FXF)
        return FXF == c->FXF;
    return FXF->Equal(*c->FXF);
}

void TXc12CellStyles::AddDefaults() {
    TXc12CellStyle* s = AddNew();
    s->SetName(QStringLiteral("Normal"));
    s->SetKept(true);
}

// Names match without regard to case, so "normal" finds "Normal"; a new style keeps the spelling
// given.
TXc12CellStyle* TXc12CellStyles::FindOrAdd(const QString& name) {
    const QString lower = name.toLower();
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->GetName().toLower() == lower)
            return GetItems(i);
    TXc12CellStyle* s = AddNew();
    s->SetName(name);
    return s;
}

TXc12TableStyleElement* TXc12TableStyleElements::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[static_cast<size_t>(index)].get();
}

bool TXc12ColorObj::Equal(const TXLSStyleObject& other) const {
    const auto* c = dynamic_cast<const TXc12ColorObj*>(&other);
    return c && Xc12ColorEqual(FColor, c->FColor);
}

bool TXc12IndexColorObj::Equal(const TXLSStyleObject& other) const {
    const auto* c = dynamic_cast<const TXc12IndexColorObj*>(&other);
    return c && FRGB == c->FRGB;
}

// ---- XF editor

TXc12XF* TXc12XFEditor::XFAt(int index) const {
    TXc12XFs& xfs = FStyles.XFs();
    // A position within the list can still hold no format, so null is refused too.
    if (index < 0 || index >= xfs.Count() || !xfs.GetItems(index))
        RaiseXc12(QStringLiteral("Cell format index %1 out of range").arg(index));
    return xfs.GetItems(index);
}

// Each use of a format also counts as a use of its records: two cells with one format add two to
// its font. ReleaseXF takes the same steps back, so the format's records must not be swapped
// between the two calls without moving the counts.
void TXc12XFEditor::UseXF(TXc12XF* xf) {
    xf->IncUseCount();
    if (xf->GetNumberFormat())
        xf->GetNumberFormat()->IncUseCount();
    if (xf->GetFont())
        xf->GetFont()->IncUseCount();
    if (xf->GetFill())
        xf->GetFill()->IncUseCount();
    if (xf->GetBorder())
        xf->GetBorder()->IncUseCount();
}

void TXc12XFEditor::UseXFIndex(int index) { UseXF(XFAt(index)); }

// Only lowers the counts; nothing is removed here, even at zero. BeforeWrite does that later.
void TXc12XFEditor::ReleaseXF(TXc12XF* xf) {
    xf->DecUseCount();
    if (xf->GetNumberFormat())
        xf->GetNumberFormat()->DecUseCount();
    if (xf->GetFont())
        xf->GetFont()->DecUseCount();
    if (xf->GetFill())
        xf->GetFill()->DecUseCount();
    if (xf->GetBorder())
        xf->GetBorder()->DecUseCount();
}

void TXc12XFEditor::ReleaseXFIndex(int index) { ReleaseXF(XFAt(index)); }

TXc12XF* TXc12XFEditor::UseDefaultXF() {
    TXc12XF* xf = FStyles.XFs().GetDefault();
    UseXF(xf);
    return xf;
}

// Marks the records present now, so that neither ReleaseFontRuns nor BeforeWrite removes them.
// Records added later are not covered, and cell formats are not marked.
void TXc12XFEditor::LockStyleObjects() {
    for (int i = 0; i < FStyles.NumFmts().Count(); ++i)
        FStyles.NumFmts().GetItems(i)->SetKept(true);
    for (int i = 0; i < FStyles.Fonts().Count(); ++i)
        FStyles.Fonts().GetItems(i)->SetKept(true);
    for (int i = 0; i < FStyles.Fills().Count(); ++i)
        FStyles.Fills().GetItems(i)->SetKept(true);
    for (int i = 0; i < FStyles.Borders().Count(); ++i)
        FStyles.Borders().GetItems(i)->SetKept(true);
}

// Finds an equal font in the list and counts one use of it for the caller. It never adds a font: a
// missing one raises, with its description put on one line.
TXc12Font* TXc12XFEditor::FindFont(const TXc12Font& font) {
    TXc12Font* f = FStyles.Fonts().Find(font);
    if (!f)
        RaiseXc12(QStringLiteral("Can not find font") + QStringLiteral(": ") +
                  font.DebugText(0).trimmed().replace(u'\n', QStringLiteral("; ")));
    f->IncUseCount();
    return f;
}

void TXc12XFEditor::UseFontRuns(const TXc12FontRun* runs, int count) {
    for (int i = 0; i < count; ++i)
        if (runs[i].Font)
            runs[i].Font->IncUseCount();
}

// Unlike ReleaseXF, removes a font as soon as its last use goes. If two runs hold the only two
// uses of a font, the first lowers the count to 1 and the second to 0, which removes it. The run
// pointers must not be used afterwards.
void TXc12XFEditor::ReleaseFontRuns(const TXc12FontRun* runs, int count) {
    TXc12Fonts& fonts = FStyles.Fonts();
    for (int i = 0; i < count; ++i) {
        TXc12Font* f = runs[i].Font;
        if (!f)
            continue;
        f->DecUseCount();
        if (!f->Kept() && f->UseCount() == 0) {
            // Looks for this very object, so a font that is not in the list is left alone.
            const int pos = fonts.IndexOfObject(f);
            if (pos >= 0)
                fonts.RemoveAt(pos);
        }
    }
}

// ---- style sheet

// The lists are made with their defaults: only the default formats' references are left.
TXc12DataStyleSheet::TXc12DataStyleSheet() : FXFEditor(*this) {
    PointDefaultXF(FXFs);
    PointDefaultXF(FStyleXFs);
}

// Both format lists go through here, so their defaults share the same four records and have no
// parent format.
void TXc12DataStyleSheet::PointDefaultXF(TXc12XFs& list) {
    TXc12XF* xf = list.GetDefault();
    xf->SetNumberFormat(FNumFmts.GetDefault());
    xf->SetFill(FFills.GetDefault());
    xf->SetFont(FFonts.GetDefault());
    xf->SetBorder(FBorders.GetDefault());
    xf->SetStyleXF(nullptr);
}

void TXc12DataStyleSheet::Clear() {
    // Cell formats refer to the records: reset them first so no reference dangles.
    FXFs.Reset();
    FStyleXFs.Reset();
    FCellStyles.Reset();
    FNumFmts.Reset();
    FFonts.Reset();
    FFills.Reset();
    FBorders.Reset();
    FTableStyles.Reset();
    FMruColors.Reset();
    FIndexedColors.Reset();
    // The record lists were reset above, so the default formats have to be pointed at the defaults
    // they hold now.
    PointDefaultXF(FXFs);
    PointDefaultXF(FStyleXFs);
    FDXFs.ClearItems();
    FDXFs.Given = false;
}

// The workbook's own palette comes first, for indexes below 64 that it covers; the built-in table
// serves the rest. With 8 colours of its own, index 3 is taken from them and index 10 from the
// table. A negative index gives 0, and one above 65 is read as 65.
uint32_t TXc12DataStyleSheet::IndexedColor(int index) const {
    if (index < 0)
        return 0;
    if (index < 64 && index < FIndexedColors.Count())
        return FIndexedColors.GetItems(index)->GetRGB();
    return Xc12IndexedPalette[std::min(index, 65)];
}

void TXc12DataStyleSheet::AfterRead() {
    // The workbook's own palette, where it has one, in place of the default.
    uint32_t palette[66];
    for (int i = 0; i < 66; ++i)
        palette[i] = IndexedColor(i);
    // The palette is complete before any record is resolved, so fills, recent colours and fonts
    // get the same values.
    FFills.ResolveIndexedColors(palette);
    for (int i = 0; i < FMruColors.Count(); ++i) {
        TXc12Color& c = FMruColors.GetItems(i)->GetColor();
        // The index stays as it is and only the value is filled in; an index above 65 takes the
        // last entry.
        if (c.Kind == 1)
            c.Value = palette[std::min<int>(c.Index, 65)];
    }
    FFonts.ResolveIndexedColors(palette);
}

template <class L>
void TXc12DataStyleSheet::PurgeUnused(L& list) {
    int i = 0;
    while (i < list.Count() - 1) {
        // After a removal the next record slides into place i, so the index moves on only past a
        // record that stays.
        auto* r = list.GetItems(i);
        if (!r->Kept() && r->UseCount() <= 0)
            list.RemoveAt(i);
        else
            ++i;
    }
}

void TXc12DataStyleSheet::BeforeWrite() {
    PurgeUnused(FFonts);
    PurgeUnused(FFills);
    PurgeUnused(FBorders);
    // Unused formats at the end can be removed outright, since no later position shifts. The loop
    // stops at the first one in use, kept or already empty.
    for (int i = FXFs.Count() - 1; i >= 0; --i) {
        TXc12XF* xf = FXFs.GetItems(i);
        if (!xf || xf->Kept() || xf->UseCount() > 0)
            break;
        FXFs.RemoveAt(i);
    }
    // Unused formats further in are emptied instead, so the others keep their positions. If of
    // formats 0 to 3 only 0 is kept and only 2 is used, 3 is removed, 1 is emptied and 2 stays at
    // 2.
    for (int i = 0; i < FXFs.Count(); ++i) {
        TXc12XF* xf = FXFs.GetItems(i);
        if (xf && !xf->Kept() && xf->UseCount() <= 0)
            FXFs.Empty(i);
    }
    // Numbering comes last, because the removals above shift the positions of the records behind
    // them.
    FNumFmts.Reindex();
    FFonts.Reindex();
    FFills.Reindex();
    FBorders.Reindex();
    FCellStyles.Reindex();
    FTableStyles.Reindex();
    FMruColors.Reindex();
    FIndexedColors.Reindex();
    FXFs.Reindex();
    FStyleXFs.Reindex();
    FDXFs.Reindex();
}

void TXc12DataStyleSheet::GetDPI(int& x, int& y) const {
    // The screen's value is set first, so the callback receives it and may replace either number
    // or leave it.
    x = y = ScreenFonts::ScreenPixelsPerInch();
    if (OnResolution)
        OnResolution(x, y);
}
