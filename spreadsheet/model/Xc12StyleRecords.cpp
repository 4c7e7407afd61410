/*
 * Implements comparison, copying and resetting of fonts, fills, borders and number formats, and
 * the default records their lists start with. The list constructors call AddDefaults, so the
 * default positions are filled from the start. Equal decides whether a lookup may reuse a record,
 * either by a scan or through the hash index, so the two must agree. Setting the size of font 0
 * leads on to its platform font and to the digit width and pixel height kept by the font list.
 * Number formats differ from the other lists in that a position is also a format id, with the
 * built-in ones at 0 to 49.
 */
#include "spreadsheet/model/Xc12StyleRecords.h"
#include "spreadsheet/model/Xc12StyleIndex.h"

#include <QLocale>
#include <array>
#include <cmath>

QString TXLSStyleObject::DebugText(int depth) const {
    return IndentBlanks(depth) + QStringLiteral("Index: %1\n").arg(Index) + IndentBlanks(depth) +
           QStringLiteral("Uses: %1\n").arg(FUseCount);
}

// ---- fonts

bool TXc12Font::Equal(const TXLSStyleObject& other) const {
    // The cast gives null for a record of another type, which then counts as unequal. Names
    // compare without case and sizes exactly. Xc12StyleHash must not take in anything this test
    // ignores, or an indexed lookup would miss fonts that a scan finds.
    const auto* f = dynamic_cast<const TXc12Font*>(&other);
    return f && FName.toUpper() == f->FName.toUpper() && FCharset == f->FCharset && FFamily == f->FFamily &&
           FStyle == f->FStyle && FUnderline == f->FUnderline && FSubSuperscript == f->FSubSuperscript &&
           Xc12ColorEqual(FColor, f->FColor) && FSize == f->FSize && FScheme == f->FScheme;
}

QString TXc12Font::DebugText(int depth) const {
    return TXLSStyleObject::DebugText(depth) + IndentBlanks(depth) +
           QStringLiteral("Font: %1 %2\n").arg(FName, QLocale::c().toString(FSize));
}

void TXc12Font::Clear() {
    FName.clear();
    FCharset = 0;
    FFamily = 0;
    FStyle = 0;
    FUnderline = xulNone;
    FSubSuperscript = xssNone;
    FColor = TXc12Color();
    FSize = 0;
    FScheme = 0;
}

void TXc12Font::Assign(const TXc12Font& source) {
    // The kept platform font was made from the old fields, so it is dropped before they change.
    // Index, owner, use count and kept mark belong to the record's place in its list and are not
    // copied.
    FreeHandle();
    FName = source.FName;
    FCharset = source.FCharset;
    FFamily = source.FFamily;
    FStyle = source.FStyle;
    FUnderline = source.FUnderline;
    FSubSuperscript = source.FSubSuperscript;
    FColor = source.FColor;
    FSize = source.FSize;
    FScheme = source.FScheme;
}

void TXc12Font::SetSize(double size) {
    FreeHandle();
    FSize = size;
    // Only font 0 of a font list sets the digit width. A font without an owner also has Index 0,
    // but the cast of its null owner gives null, so it can be sized freely before it is added.
    auto* list = dynamic_cast<TXc12Fonts*>(Owner());
    if (list && Index == 0 && size > 0)
        list->CalcMaxDigitWidth();
}

// A size of 11 gives 220. Rounding follows the current floating-point mode, which is half to even
// by default, so 2.5 twips would become 2.
int TXc12Font::HeightTwips() const { return static_cast<int>(std::nearbyint(FSize * 20)); }

// Fills the description with a positive height in twips; GetHandle turns it into pixels. Only a
// single underline sets the underline flag, so double and accounting underlines leave it 0. The
// colour comes from the cached Value, so an indexed colour follows a workbook palette only after
// ResolveIndexedColors has run.
void TXc12Font::ToLogFont(ScreenFonts::TLogFont& description, uint32_t& color) const {
    description = ScreenFonts::TLogFont();
    description.CharSet = uint8_t(FCharset);
    description.SetFaceName(FName);
    description.Height = HeightTwips();
    description.Italic = (FStyle & xfsItalic) ? 1 : 0;
    description.Underline = FUnderline == xulSingle ? 1 : 0;
    description.Weight = (FStyle & xfsBold) ? 700 : 400;
    description.StrikeOut = (FStyle & xfsStrikeOut) ? 1 : 0;
    color = FColor.Value;
}

ScreenFonts::TFontHandle TXc12Font::GetHandle(int resolution) {
    // A kept handle is returned whatever resolution is asked for; the resolution counts only when
    // the font is made.
    if (FHandle)
        return FHandle;
    uint32_t color = 0;
    ToLogFont(FLogFont, color);
    // Whole points first, then pixels: a negative height is the character height.
    if (resolution > 0)
        FLogFont.Height = -ScreenFonts::MulDiv(FLogFont.Height / 20, resolution, 72);
    FLogFont.OutPrecision = ScreenFonts::OutTrueTypeOnly;
    FHandle = ScreenFonts::CreateFontIndirect(FLogFont);
    // The fallback is kept like a created font, so creation is not tried again until FreeHandle.
    // CalcMaxDigitWidth relies on getting a font here, as it uses the handle directly.
    if (!FHandle)
        FHandle = ScreenFonts::StockSystemFont();
    return FHandle;
}

void TXc12Fonts::AddDefaults() {
    TXc12Font* f = AddNew();
    f->SetName(QStringLiteral("Calibri"));
    TXc12Color c;
    MakeXc12ColorTheme(c, cscDk1, 0);
    f->SetColor(c);
    f->SetFamily(2);
    f->SetScheme(2);
    f->SetKept(true);
    // The size comes last because it triggers the measuring: the owner is already this list and
    // Index is 0, so the digits are measured with the name and family set above.
    f->SetSize(11);
}

TXc12Font* TXc12Fonts::AddFont(std::unique_ptr<TXc12Font> font) {
    // The owner link is what lets a later SetSize reach this list; AddItem then sets Index to the
    // new last position.
    font->SetOwner(this);
    return AddItem(std::move(font));
}

TXc12Font* TXc12Fonts::Find(const TXc12Font& font) const {
    // While a TXc12FontLookupPass lives, the search goes through its index. Both ways return the
    // first equal font in list order, so duplicates resolve to the lowest position.
    if (FLookupIndex)
        return FLookupIndex->Find(font);
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)]->Equal(font))
            return FItems[static_cast<size_t>(i)].get();
    return nullptr;
}

// Builds the wanted font as a free record and uses it as the probe. If an equal font exists, that
// one is returned and the probe is destroyed; otherwise the probe itself moves into the list.
// Either way the list owns the result.
TXc12Font* TXc12Fonts::GetCommentFont(bool bold) {
    auto font = std::make_unique<TXc12Font>();
    font->SetName(QStringLiteral("Tahoma"));
    font->SetSize(8);
    TXc12Color c;
    MakeXc12ColorRGB(c, 0);
    font->SetColor(c);
    font->SetFamily(2);
    font->SetStyle(bold ? xfsBold : 0);
    TXc12Font* found = Find(*font);
    if (!found)
        found = AddFont(std::move(font));
    // Marks a font that was already in the list too, not just a newly added one.
    found->SetKept(true);
    return found;
}

void TXc12Fonts::CalcMaxDigitWidth() {
    // Starting from 0 lets the loop take the maximum, and an empty list is left with a width of 0.
    FMaxDigitWidth = 0;
    if (Count() == 0)
        return;
    TXc12Font* font = GetDefault();
    const ScreenFonts::TFontHandle handle = font->GetHandle(ScreenFonts::ScreenPixelsPerInch());
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        FMaxDigitWidth = std::max(FMaxDigitWidth, handle->CharWidth(QChar(digit)));
    // Read after GetHandle, which fills the description with the pixel height; before that call it
    // would not match the measured font.
    FPixelHeight = font->LogFont().Height;
}

void TXc12Fonts::ResolveIndexedColors(const uint32_t* palette) {
    for (int i = 0; i < Count(); ++i) {
        TXc12Color& c = FItems[static_cast<size_t>(i)]->ColorRef();
        // Index is a byte and can exceed the palette's 66 entries, so larger values use the last
        // one: index 200 reads entry 65. Colours of other kinds keep their cached value.
        if (c.Kind == 1)
            c.Value = palette[std::min<int>(c.Index, 65)];
    }
}

// ---- fills

TXc12GradientStop* TXc12GradientStopList::Add() {
    // Stops are held by pointer, so the returned one stays valid while the list grows, until Clear
    // destroys it.
    FItems.push_back(std::make_unique<TXc12GradientStop>());
    return FItems.back().get();
}

TXc12GradientStop* TXc12GradientStopList::AddStop(const TXc12Color& color, double position) {
    TXc12GradientStop* s = Add();
    s->Color = color;
    s->Position = position;
    return s;
}

TXc12GradientStop* TXc12GradientStopList::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[static_cast<size_t>(index)].get();
}

bool TXc12GradientStopList::Equal(const TXc12GradientStopList& other) const {
    if (Count() != other.Count())
        return false;
    // Stops are compared pairwise in list order, so the same stops in another order are unequal.
    // Positions may differ by up to 0.000001, which is why the hash leaves them out.
    for (int i = 0; i < Count(); ++i) {
        const auto* a = FItems[static_cast<size_t>(i)].get();
        const auto* b = other.FItems[static_cast<size_t>(i)].get();
        if (!Xc12ColorEqual(a->Color, b->Color) || std::fabs(a->Position - b->Position) > 0.000001)
            return false;
    }
    return true;
}

bool TXc12GradientFill::Equal(const TXLSStyleObject& other) const {
    const auto* g = dynamic_cast<const TXc12GradientFill*>(&other);
    // The margin absorbs small rounding differences in angle and edges. The edge flags are not
    // compared, so an edge set to 0 equals one never set.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.000001; };
    return g && FStops.Equal(g->FStops) && FType == g->FType && near(FDegree, g->FDegree) && near(FLeft, g->FLeft) &&
           near(FRight, g->FRight) && near(FTop, g->FTop) && near(FBottom, g->FBottom);
}

void TXc12GradientFill::Assign(const TXc12GradientFill& source) {
    FStops.Clear();
    for (int i = 0; i < source.FStops.Count(); ++i)
        FStops.AddStop(source.FStops.GetItems(i)->Color, source.FStops.GetItems(i)->Position);
    FDegree = source.FDegree;
    // Going through the setters marks all four edges as set, so EdgeFlags is 15 afterwards even if
    // the source had fewer.
    SetLeft(source.FLeft);
    SetRight(source.FRight);
    SetTop(source.FTop);
    SetBottom(source.FBottom);
}

bool TXc12Fill::Equal(const TXLSStyleObject& other) const {
    const auto* f = dynamic_cast<const TXc12Fill*>(&other);
    if (!f)
        return false;
    // A gradient overrides the pattern: two gradient fills compare by gradient alone, whatever
    // pattern and colours they still hold, and a gradient fill never equals a pattern fill.
    if (FGradient || f->FGradient)
        return FGradient && f->FGradient && FGradient->Equal(*f->FGradient);
    return FPattern == f->FPattern && Xc12ColorEqual(FFgColor, f->FFgColor) && Xc12ColorEqual(FBgColor, f->FBgColor);
}

void TXc12Fill::Clear() {
    FGradient.reset();
    FPattern = efpNone;
    FFgColor = TXc12Color();
    FBgColor = TXc12Color();
}

void TXc12Fill::SetIsGradient(bool value) {
    // Turning on a gradient that is already there keeps its stops and edges. Turning it off
    // destroys it, so pointers from GetGradientFill end with it.
    if (value && !FGradient)
        FGradient = std::make_unique<TXc12GradientFill>();
    else if (!value)
        FGradient.reset();
}

void TXc12Fill::Assign(const TXc12Fill& source) {
    if (source.FGradient) {
        SetIsGradient(true);
        FGradient->Assign(*source.FGradient);
    } else {
        FPattern = source.FPattern;
        FFgColor = source.FFgColor;
        FBgColor = source.FBgColor;
    }
}

void TXc12Fill::ResolveIndexedColors(const uint32_t* palette) {
    auto resolve = [palette](TXc12Color& c) {
        if (c.Kind == 1)
            c.Value = palette[std::min<int>(c.Index, 65)];
    };
    resolve(FFgColor);
    resolve(FBgColor);
    // Gradient stops carry their own colours and need the same treatment; the pattern colours are
    // resolved even when a gradient hides them.
    if (FGradient)
        for (int i = 0; i < FGradient->GetStops().Count(); ++i)
            resolve(FGradient->GetStops().GetItems(i)->Color);
}

void TXc12Fills::AddDefaults() {
    // Position matters: fill 0 is the empty pattern and fill 1 is gray125. Both are kept, so
    // GetLockedCount gives 2 for a fresh list.
    TXc12Fill* f = AddNew();
    f->SetKept(true);
    f = AddNew();
    f->SetPatternType(efpGray125);
    f->SetKept(true);
}

void TXc12Fills::ResolveIndexedColors(const uint32_t* palette) {
    for (int i = 0; i < Count(); ++i)
        FItems[static_cast<size_t>(i)]->ResolveIndexedColors(palette);
}

// ---- borders

bool TXc12Border::Equal(const TXLSStyleObject& other) const {
    const auto* b = dynamic_cast<const TXc12Border*>(&other);
    if (!b || FOptions != b->FOptions)
        return false;
    // All seven lines count, including their colours: two lines without a style but with different
    // colours make the borders unequal.
    for (size_t i = 0; i < FLines.size(); ++i)
        if (!FLines[i].Equal(b->FLines[i]))
            return false;
    return true;
}

void TXc12Border::Clear() {
    FOptions = 0;
    for (auto& l : FLines)
        l.Clear();
}

void TXc12Border::Assign(const TXc12Border& source) {
    FOptions = source.FOptions;
    FLines = source.FLines;
}

void TXc12Borders::AddDefaults() { AddNew()->SetKept(true); }

// ---- number formats

namespace {
// Built-in codes as the published file-format standard gives them.
const char* const BuiltInCodes[50] = {"",
                                      "0",
                                      "0.00",
                                      "#,##0",
                                      "#,##0.00",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "0%",
                                      "0.00%",
                                      "0.00E+00",
                                      "# ?/?",
                                      "# ?\?/??",
                                      "m/d/yy",
                                      "d-mmm-y",
                                      "d-mmm",
                                      "mmm-yy",
                                      "h:mm AM/PM",
                                      "h:mm:ss AM/PM",
                                      "h:mm",
                                      "h:mm:ss",
                                      "m/d/yy h:mm",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "_(#,##0_);(#,##0)",
                                      "_(#,##0_);[Red](#,##0)",
                                      "_(#,##0.00_);(#,##0.00)",
                                      "_(#,##0.00_);[Red](#,##0.00)",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "mm:ss",
                                      "[h]:mm:ss",
                                      "mm:ss.0",
                                      "##0.0E+0",
                                      "@"};
}  // namespace

// The id is the position in the table. Ids outside 0 to 49 give an empty string, just as ids in
// range without a code do, so callers cannot tell the two apart by the text.
QString Xc12BuiltInNumberFormat(int id) {
    if (id < 0 || id > 49)
        return QString();
    // Made once: every workbook's default formats share these strings.
    static const auto codes = [] {
        std::array<QString, 50> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = QString::fromLatin1(BuiltInCodes[i]);
        return made;
    }();
    return codes[size_t(id)];
}

bool TXc12NumberFormat::Equal(const TXLSStyleObject& other) const {
    const auto* n = dynamic_cast<const TXc12NumberFormat*>(&other);
    // Codes must match exactly, case included. The id and the redefined mark are ignored, so equal
    // records can sit at different ids.
    return n && FFormatCode == n->FFormatCode;
}

bool TXc12NumberFormat::IsCustom() const {
    if (FFormatCode.isEmpty())
        return false;
    // Below 50 a format is custom only if its code departs from the built-in one: "0.00" at id 2
    // is not, "0.000" there is. From 50 up any non-empty code is custom, even one that repeats a
    // built-in code.
    if (Index >= 0 && Index <= 49)
        return FFormatCode != Xc12BuiltInNumberFormat(Index);
    return true;
}

void TXc12NumberFormat::ResetBuiltIn(TXLSIndexObjectList* owner, int id) {
    Index = id;
    SetOwner(owner);
    SetUseCount(0);
    SetKept(true);
    FFormatCode = Xc12BuiltInNumberFormat(id);
    FRedefined = 0;
}

void TXc12NumberFormat::Assign(const TXc12NumberFormat& source) {
    // Kept records, such as the built-in ones, hold on to their code here; SetFormatAt changes
    // them through SetFormatCode instead.
    if (!Kept())
        FFormatCode = source.FFormatCode;
}

void TXc12NumberFormats::AddDefaults() {
    for (int i = 0; i < BuiltInCount; ++i)
        AddNew()->ResetBuiltIn(this, i);
}

// A workbook cleared keeps the built-in records instead of making fifty again.
bool TXc12NumberFormats::ResetDefaults() {
    // The tests come before any change, so a false result leaves the list untouched and Reset can
    // clear it and call AddDefaults.
    if (Count() < BuiltInCount)
        return false;
    for (int i = 0; i < BuiltInCount; ++i)
        if (!FItems[size_t(i)])
            return false;
    // With at least fifty records present this can only shrink the list, destroying the records
    // from 50 on. Pointers to the first fifty stay valid, though their contents are reset.
    FItems.resize(BuiltInCount);
    for (int i = 0; i < BuiltInCount; ++i)
        FItems[size_t(i)]->ResetBuiltIn(this, i);
    return true;
}

TXc12NumberFormat* TXc12NumberFormats::SetFormatAt(const QString& code, int id) {
    // The limit keeps ids within 16 bits and also bounds how far the loop below can grow the list.
    if (id < 0 || id > 0xFFFF)
        RaiseXc12(QStringLiteral("Index out of range"));
    if (id <= 49) {
        TXc12NumberFormat* f = GetItems(id);
        f->SetFormatCode(code);
        f->SetRedefined(true);
        return f;
    }
    // Gaps are filled with empty records so that the position equals the id: id 164 on a fresh
    // list appends 50 to 164, which is 115 records. The fillers have no code, so IsCustom is false
    // for them.
    while (Count() <= id)
        AddNew();
    TXc12NumberFormat* f = GetItems(id);
    f->SetFormatCode(code);
    return f;
}
