/*
 * Gives the model's names, merged cells, hyperlinks, validations, conditional formats and filters
 * their checked editing calls, and makes these objects for the model. An Add checks its arguments
 * before it touches the list, so a refused call raises and leaves the list as it was; the item
 * itself comes from the base class. The static casts to the derived types hold only while
 * TXLSClassFactoryImpl::CreateObject makes exactly those types. Columns, rows and sheets are
 * counted from zero in the code and from one in most messages. The lists share state through the
 * workbook: a filter keeps a built-in name, and a cell-value rule points into the style sheet.
 */
#include "spreadsheet/excel/XLSClassFactory5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Corners are zero-based and inclusive, so a single cell passes and XLSMaxCol and XLSMaxRow are
// themselves allowed. Swapped corners are refused, not put in order; columns 2 to 1 raise with
// "columns 3 to 2".
void CheckArea(int col1, int row1, int col2, int row2, const char* what) {
    if (col1 < 0 || row1 < 0 || col2 < col1 || row2 < row1 || col2 > XLSMaxCol || row2 > XLSMaxRow)
        throw Exception(QStringLiteral("A %1 can not cover columns %2 to %3, rows %4 to %5")
                            .arg(QLatin1String(what))
                            .arg(col1 + 1)
                            .arg(col2 + 1)
                            .arg(row1 + 1)
                            .arg(row2 + 1));
}

// A count of 0 refuses every index. The message shows the index as the caller gave it, from zero.
void CheckIndex(int index, int count) {
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Keeps the low 24 bits and sets the alpha byte to opaque: 0x00FF00 becomes 0xFF00FF00. RuleFormat
// masks the alpha off again when it reads a colour back.
TXc12Color Rgb(int rgb) {
    TXc12Color c;
    MakeXc12ColorRGB(c, 0xFF000000u | uint32_t(rgb & 0xFFFFFF));
    return c;
}

// Moves the object out of the factory's variant. The match is on the exact pointer type held, not
// on a base class of it, so any other alternative, the empty one included, gives null.
template <class T, class V>
std::unique_ptr<T> Take(V&& made) {
    if (auto* p = std::get_if<std::unique_ptr<T>>(&made))
        return std::move(*p);
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- defined names

QString TXLSName::Name() const {
    return BuiltIn != bnNone ? QStringLiteral("_xlnm.") + Xc12BuiltInNameText(BuiltIn) : GetName();
}

// The compiled form goes before the stored text, and its sheet indexes are turned into names at
// each call, so the result follows a renamed sheet. When there is no owner or the compiled form
// yields no text, the stored text is the answer.
QString TXLSName::GetContent() const {
    if (FOwner && !Compiled.isEmpty()) {
        const QString ref = NameHeldText(Compiled, [this](int sheet) { return FOwner->SheetName(sheet); });
        if (!ref.isEmpty())
            return ref;
    }
    return TXc12DefinedName::GetContent();
}

// One leading "=" is dropped, so "=Sheet1!$A$1" is stored as "Sheet1!$A$1".
void TXLSName::SetDefinition(const QString& text) {
    SetContent(text.startsWith(QLatin1Char('=')) ? text.mid(1) : text);
    // GetContent prefers the compiled form; if it stayed, the name would go on giving its old
    // definition.
    Compiled.clear();
}

TXLSNames::TXLSNames(TXLSClassFactory* factory) : TXc12DefinedNames(factory), FFactory(factory) {}

// Names marked Free stay in the base list but are not counted. The indexes callers use run over
// the others only, so they can differ from base positions.
int TXLSNames::Count() const {
    int n = 0;
    for (int i = 0; i < TXc12DefinedNames::Count(); ++i)
        if (!GetItems(i)->Free)
            ++n;
    return n;
}

// Turns a caller's index into a base position. With the slots used, free, used, index 1 gives
// position 2. A negative index matches no slot and raises after the loop, as one too large does.
int TXLSNames::Position(int index) const {
    // n advances only for a name that is not Free, because the test before && fails first for the
    // others.
    for (int i = 0, n = 0; i < TXc12DefinedNames::Count(); ++i)
        if (!GetItems(i)->Free && n++ == index)
            return i;
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Gives an empty text, not an exception, when there is no workbook or no such sheet, since
// GetContent calls it while it puts a reference together.
QString TXLSNames::SheetName(int index) const {
    TXc12Manager* manager = FFactory ? FFactory->Manager() : nullptr;
    if (!manager || index < 0 || index >= manager->Worksheets().Count())
        return QString();
    return manager->Worksheets().GetItems(index)->Name;
}

TXLSName* TXLSNames::Items(int index) const { return static_cast<TXLSName*>(GetItems(Position(index))); }

// Raises at the first rule the name breaks. The order matters: the test for an empty name must
// come before the first character is read.
void TXLSNames::CheckName(const QString& name) {
    auto bad = [&name](const QString& why) {
        throw Exception(QStringLiteral("\"%1\" is not a valid defined name: %2").arg(name, why));
    };
    if (name.isEmpty())
        bad(QStringLiteral("it is empty"));
    if (name.size() > 255)
        bad(QStringLiteral("it is longer than 255 characters"));
    const QChar first = name.at(0);
    if (!first.isLetter() && first != u'_' && first != u'\\')
        bad(QStringLiteral("it must begin with a letter, an underscore or a backslash"));
    // The test goes by UTF-16 unit, so a letter stored as a surrogate pair is refused. Spaces and
    // operators are refused as well, since they would split the name inside a formula.
    for (QChar ch : name)
        if (!ch.isLetterOrNumber() && ch != u'_' && ch != u'.' && ch != u'\\' && ch != u'?')
            bad(QStringLiteral("it holds the character '%1'").arg(ch));
    const QString up = name.toUpper();
    if (up == QLatin1String("R") || up == QLatin1String("C"))
        bad(QStringLiteral("R and C are reserved"));
    // A formula could not tell such a name from the cell it spells.
    int col = 0, row = 0;
    if (RefStrToColRow(name, col, row))
        bad(QStringLiteral("it is a cell reference"));
    // R1C1 references: R, C, Rn, Cn, RnCn.
    static const QRegularExpression r1c1(QStringLiteral("^R[0-9]*C?[0-9]*$|^C[0-9]+$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The anchors make the whole name match: "R5", "RC3" and "c7" are refused, while "Rate" and
    // "R2D2" do not fit the pattern.
    if (r1c1.match(name).hasMatch())
        bad(QStringLiteral("it is a cell reference"));
}

// A scope of -1 is the whole workbook, and from 0 on it is a sheet's index.
TXLSName* TXLSNames::Add(const QString& name, const QString& definition, int scope) {
    CheckName(name);
    // CheckName lets this prefix through, as underscores, letters and dots are all allowed, so it
    // has to be refused here.
    if (name.startsWith(QLatin1String("_xlnm."), Qt::CaseInsensitive))
        throw Exception(QStringLiteral("\"%1\" is a built-in name; it is set by what it stands for").arg(name));
    if (scope < -1)
        throw Exception(QStringLiteral("A defined name can not belong to sheet %1").arg(scope));
    if (FindLocal(name, scope) >= 0)
        throw Exception(scope < 0
                            ? QStringLiteral("The workbook has a defined name \"%1\" already").arg(name)
                            : QStringLiteral("Sheet %1 has a defined name \"%2\" already").arg(scope + 1).arg(name));
    auto* n = static_cast<TXLSName*>(TXc12DefinedNames::Add(name, scope));
    n->SetDefinition(definition);
    return n;
}

// The reverse of Position: the Free names before the found one are left out of the count. A name
// at base position 2 with one Free name before it has index 1.
int TXLSNames::IndexOf(const QString& name, int scope) const {
    const int pos = FindLocal(name, scope);
    if (pos < 0)
        return -1;
    int n = 0;
    for (int i = 0; i < pos; ++i)
        if (!GetItems(i)->Free)
            ++n;
    return n;
}

// The base position is used as it is, without the renumbering IndexOf does, because GetItems
// counts the Free names too.
TXLSName* TXLSNames::Find(const QString& name, int scope) const {
    const int pos = FindLocal(name, scope);
    return pos < 0 ? nullptr : static_cast<TXLSName*>(GetItems(pos));
}

// The base Delete takes a base position, so the caller's index has to be converted first;
// otherwise a Free name further up would make it delete the wrong one.
void TXLSNames::Delete(int index) { TXc12DefinedNames::Delete(Position(index)); }

// ---------------------------------------------------------------- merged cells

TXLSMergedCell* TXLSMergedCells::Items(int index) const {
    CheckIndex(index, Count());
    return static_cast<TXLSMergedCell*>(GetItems(index));
}

// The corners are checked first, so the overlap test works on an ordered area within the sheet's
// limits. A single cell is refused.
TXLSMergedCell* TXLSMergedCells::Add(int col1, int row1, int col2, int row2) {
    CheckArea(col1, row1, col2, row2, "merged area");
    if (col1 == col2 && row1 == row2)
        throw Exception(QStringLiteral("A merged area needs more than one cell: %1").arg(ColRowToRefStr(col1, row1)));
    if (IntersectsAny(col1, row1, col2, row2))
        throw Exception(QStringLiteral("The area %1 overlaps a merged area")
                            .arg(CellAreaToRefStr(MakeCellArea(col1, row1, col2, row2))));
    return static_cast<TXLSMergedCell*>(AddMerged(MakeCellArea(col1, row1, col2, row2)));
}

// Only the parsing is checked here; limits, size and overlap are left to the other Add.
TXLSMergedCell* TXLSMergedCells::Add(const QString& ref) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!AreaStrToColRows(ref, c1, r1, c2, r2))
        throw Exception(QStringLiteral("\"%1\" is not a cell area").arg(ref));
    return Add(c1, r1, c2, r2);
}

void TXLSMergedCells::Delete(int index) {
    CheckIndex(index, Count());
    TXc12MergedCells::Delete(index);
}

// ---------------------------------------------------------------- hyperlinks

void TXLSHyperlink::AddressChanged() {
    // Type is worked out from the form of the address, and the first match wins. "#Sheet1!A1"
    // loses its "#" and becomes a place in the workbook, even if the rest looks like a web address
    // or a path.
    if (Address.startsWith(QLatin1Char('#'))) {
        Address.remove(0, 1);
        Type = xhltWorkbook;
        Location.clear();
    } else if (Address.isEmpty()) {
        Type = xhltUnknown;
    } else if (Address.startsWith(QLatin1String("\\\\"))) {
        // The literal stands for two backslashes, as in \\server\share.
        Type = xhltUNC;
    } else if (Address.contains(QLatin1String("://")) ||
               Address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        // "mailto:" needs its own test because no "//" follows its colon.
        Type = xhltURL;
    } else {
        Type = xhltFile;
    }
    // The id belongs to the address the link had before, so it must not outlive the change.
    RelId.clear();
}

TXLSHyperlinks::TXLSHyperlinks(TXLSClassFactory* factory) : TXc12Hyperlinks(factory) {}

TXLSHyperlink* TXLSHyperlinks::Add(int col1, int row1, int col2, int row2, const QString& address,
                                   const QString& display, const QString& tooltip) {
    CheckArea(col1, row1, col2, row2, "hyperlink");
    // A lone "#" is refused too, since AddressChanged would strip it and leave an empty address.
    if (address.isEmpty() || address == QLatin1String("#"))
        throw Exception(QStringLiteral("A hyperlink at %1 needs an address").arg(ColRowToRefStr(col1, row1)));
    if (address.size() > 2079)
        throw Exception(QStringLiteral("The address of the hyperlink at %1 is longer than 2079 characters")
                            .arg(ColRowToRefStr(col1, row1)));
    // A link on this same area is replaced, not doubled. It is deleted only after all checks have
    // passed, so a refused call keeps the old link.
    const int old = IndexOfArea(col1, row1, col2, row2);
    if (old >= 0)
        TXc12Hyperlinks::Delete(old);
    auto* link = static_cast<TXLSHyperlink*>(AddHyperlink());
    link->Assign(col1, row1, col2, row2);
    link->SetAddress(address);
    link->Display = display;
    link->Tooltip = tooltip;
    return link;
}

void TXLSHyperlinks::Delete(int index) {
    CheckIndex(index, Count());
    TXc12Hyperlinks::Delete(index);
}

// ---------------------------------------------------------------- data validations

void TXLSDataValidation::SetList(const QStringList& values) {
    // The values are joined with commas inside one quoted text. A comma would split a value when
    // ListValues reads it back, and a quote would end the text early.
    for (const QString& v : values)
        if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')))
            throw Exception(QStringLiteral("The list value \"%1\" holds a comma or a quote; give such values "
                                           "through cells with SetListSource")
                                .arg(v));
    const QString joined = values.join(QLatin1Char(','));
    // The limit counts the commas but not the outer quotes: Yes and No make "Yes,No", which is 6
    // characters.
    if (joined.size() > 255)
        throw Exception(
            QStringLiteral("The values of a validation list are %1 characters long, more than 255").arg(joined.size()));
    Type = xvtList;
    // A comparison left by an earlier SetRange would otherwise stay with the list; the second
    // formula is cleared below for the same reason.
    Operator = xvoBetween;
    Formula1 = QLatin1Char('"') + joined + QLatin1Char('"');
    HasFormula1 = true;
    Formula2.clear();
    HasFormula2 = false;
}

// The reference is stored without quotes, which is how ListValues tells it from typed values, for
// which it returns nothing. Its text is not checked here.
void TXLSDataValidation::SetListSource(const QString& reference) {
    Type = xvtList;
    Operator = xvoBetween;
    Formula1 = reference.startsWith(QLatin1Char('=')) ? reference.mid(1) : reference;
    HasFormula1 = true;
    Formula2.clear();
    HasFormula2 = false;
}

void TXLSDataValidation::SetRange(TXLSValidationType type, TXLSValidationOperator op, const QString& formula1,
                                  const QString& formula2) {
    // The upper bound catches numbers cast to the type that lie beyond its last value.
    if (type == xvtNone || type == xvtList || type > xvtCustom)
        throw Exception(QStringLiteral("A validation range needs a type of values, not list or none"));
    const bool two = op == xvoBetween || op == xvoNotBetween;
    if (formula1.isEmpty() || (two && formula2.isEmpty()))
        throw Exception(QStringLiteral("A validation %1 needs %2")
                            .arg(two ? QStringLiteral("between two values") : QStringLiteral("comparison"),
                                 two ? QStringLiteral("two values") : QStringLiteral("a value")));
    Type = type;
    Operator = op;
    Formula1 = formula1;
    HasFormula1 = true;
    // A second formula passed with a single comparison, such as greater than, is dropped.
    Formula2 = two ? formula2 : QString();
    HasFormula2 = two;
}

// Exactly 32 and 255 characters still pass. The message is also switched on, while the
// validation's type and formulas stay as they are.
void TXLSDataValidation::SetInputMessage(const QString& title, const QString& text) {
    if (title.size() > 32 || text.size() > 255)
        throw Exception(QStringLiteral("An input message's title holds at most 32 characters, its text 255"));
    PromptTitle = title;
    Prompt = text;
    ShowInputMessage = true;
}

void TXLSDataValidation::SetErrorMessage(const QString& title, const QString& text, TXLSValidationErrorStyle style) {
    if (title.size() > 32 || text.size() > 255)
        throw Exception(QStringLiteral("An error message's title holds at most 32 characters, its text 255"));
    ErrorTitle = title;
    Error = text;
    ErrorStyle = style;
    ShowErrorMessage = true;
}

// Reads back what SetList stored: "Yes,No" in its quotes is 8 characters, and the 6 inside split
// into two values. The size test keeps a lone quote from counting as both the opening and the
// closing one.
QStringList TXLSDataValidation::ListValues() const {
    if (Type != xvtList || Formula1.size() < 2 || !Formula1.startsWith(QLatin1Char('"')) ||
        !Formula1.endsWith(QLatin1Char('"')))
        return {};
    return Formula1.mid(1, Formula1.size() - 2).split(QLatin1Char(','));
}

TXLSDataValidations::TXLSDataValidations(TXLSClassFactory* factory) : TXc12DataValidations(factory) {}

// The new validation allows blanks but has no condition yet; the caller gives it one with SetList,
// SetListSource or SetRange. Overlap with other validations is not tested, and Find returns the
// first that covers a cell.
TXLSDataValidation* TXLSDataValidations::Add(int col1, int row1, int col2, int row2) {
    CheckArea(col1, row1, col2, row2, "data validation");
    auto* v = static_cast<TXLSDataValidation*>(TXc12DataValidations::Add());
    v->Clear();
    v->AllowBlank = true;
    v->Sqref.AddArea(col1, row1, col2, row2);
    return v;
}

int TXLSDataValidations::Find(int col, int row) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->Sqref.IndexOfCell(col, row) >= 0)
            return i;
    return -1;
}

void TXLSDataValidations::Delete(int index) {
    CheckIndex(index, Count());
    TXc12DataValidations::Delete(index);
}

// ---------------------------------------------------------------- conditional formats

int TXLSConditionalFormat::NextPriority() const {
    // Gives one more than the highest priority in use, so a new rule comes after the rules there
    // are: 1, 2 and 4 give 5. Gaps are not filled.
    int top = 0;
    auto scan = [&top](const TXc12ConditionalFormatting& cf) {
        for (int j = 0; j < cf.CfRules.Count(); ++j)
            top = std::max(top, cf.CfRules.GetItems(j)->Priority);
    };
    // Its own rules are scanned apart, as a format without a sheet must still number them. Within
    // a sheet they are scanned twice, which does not change a maximum.
    scan(*this);
    if (FSheet) {
        const TXc12ConditionalFormattings& all = FSheet->ConditionalFormats();
        for (int i = 0; i < all.Count(); ++i)
            scan(*all.GetItems(i));
    }
    return top + 1;
}

TXc12CfRule* TXLSConditionalFormat::AddCellIs(TXLSCfOperator op, const QString& formula1, const QString& formula2,
                                              const TXLSCfFormat& format) {
    if (op > xcfoNotBetween)
        throw Exception(QStringLiteral("Unknown comparison %1 of a conditional format").arg(int(op)));
    const bool two = op == xcfoBetween || op == xcfoNotBetween;
    if (formula1.isEmpty() || (two && formula2.isEmpty()))
        throw Exception(QStringLiteral("A cell-value rule of %1 needs %2")
                            .arg(Ref(), two ? QStringLiteral("two values") : QStringLiteral("a value")));
    // The cell format goes into the workbook's style sheet, and the rule holds only its index
    // there. This is the last check, so a refused rule leaves no unused format behind.
    if (!FManager)
        throw Exception(QStringLiteral("A conditional format with a cell format needs a workbook"));
    TXc12DXF* dxf = FManager->StyleSheet().DXFs().Add();
    uint8_t style = 0;
    // A negative colour means none was given, while 0 is black. Without bold, italic or a font
    // colour no font is made at all.
    if (format.Bold || format.Italic || format.FontColor >= 0) {
        TXc12Font* font = dxf->CreateFont();
        style = uint8_t((format.Bold ? xfsBold : 0) | (format.Italic ? xfsItalic : 0));
        font->SetStyle(style);
        dxf->SetFontStyleGiven(style);
        if (format.FontColor >= 0)
            font->SetColor(Rgb(format.FontColor));
    }
    if (format.FillColor >= 0) {
        TXc12Fill* fill = dxf->CreateFill();
        fill->SetPatternType(efpSolid);
        fill->SetFgColor(Rgb(format.FillColor));
        // Both colours are set alike, so the fill looks the same whichever of them a reader takes
        // for a solid pattern.
        fill->SetBgColor(Rgb(format.FillColor));
    }
    TXc12CfRule* r = CfRules.Add();
    r->Clear();
    r->Type = 1;  // cellIs
    r->Operator = op;
    r->DxfId = dxf->Index;
    // The rule is already in CfRules, so the scan sees it too; Clear has to come before this call.
    r->Priority = NextPriority();
    r->SetFormulas(0, formula1);
    if (two)
        r->SetFormulas(1, formula2);
    return r;
}

TXc12CfRule* TXLSConditionalFormat::AddColorScale(int minColor, int maxColor, int midColor) {
    TXc12CfRule* r = CfRules.Add();
    r->Clear();
    r->Type = 2;  // colorScale
    r->Priority = NextPriority();
    TXc12ColorScale& cs = r->ColorScale;
    cs.Present = true;
    cs.Cfvos.Add()->Type = 3;  // min
    cs.Colors.Add(Rgb(minColor));
    if (midColor >= 0) {
        TXc12Cfvo* mid = cs.Cfvos.Add();
        mid->Type = 5;  // percentile
        mid->Val = QStringLiteral("50");
        cs.Colors.Add(Rgb(midColor));
    }
    cs.Cfvos.Add()->Type = 2;  // max
    cs.Colors.Add(Rgb(maxColor));
    return r;
}

// The reverse of the format part of AddCellIs. A rule without a valid differential format, such as
// a colour scale, gives the default format instead of raising.
TXLSCfFormat TXLSConditionalFormat::RuleFormat(int index) const {
    TXLSCfFormat f;
    const TXc12CfRule* r = CfRules.GetItems(index);
    if (!FManager || r->DxfId < 0 || r->DxfId >= FManager->StyleSheet().DXFs().Count())
        return f;
    const TXc12DXF* dxf = FManager->StyleSheet().DXFs().GetItems(r->DxfId);
    if (!dxf)
        return f;
    if (const TXc12Font* font = dxf->GetFont()) {
        f.Bold = font->GetStyle() & xfsBold;
        f.Italic = font->GetStyle() & xfsItalic;
        if (font->GetColor().Kind == 2)
            f.FontColor = int(font->GetColor().ARGB & 0xFFFFFF);
    }
    if (const TXc12Fill* fill = dxf->GetFill(); fill && fill->GetPatternType() == efpSolid) {
        // The background colour is preferred and the foreground is the fallback. When neither is
        // of the kind read here, FillColor keeps its default.
        const TXc12Color c = fill->GetBgColor().Kind == 2 ? fill->GetBgColor() : fill->GetFgColor();
        if (c.Kind == 2)
            f.FillColor = int(c.ARGB & 0xFFFFFF);
    }
    return f;
}

TXLSConditionalFormats::TXLSConditionalFormats(TXLSClassFactory* factory) : TXc12ConditionalFormattings(factory) {}

TXLSConditionalFormat* TXLSConditionalFormats::Add(int col1, int row1, int col2, int row2) {
    CheckArea(col1, row1, col2, row2, "conditional format");
    auto* cf = static_cast<TXLSConditionalFormat*>(TXc12ConditionalFormattings::Add());
    cf->Clear();
    cf->Sqref.AddArea(col1, row1, col2, row2);
    return cf;
}

// The sheet is handed to each new format here because NextPriority needs it to see the rules of
// the sheet's other formats. The cast gives null for an item of another type, which is then
// returned unchanged.
std::unique_ptr<TXc12ConditionalFormatting> TXLSConditionalFormats::CreateItem() {
    auto cf = TXc12ConditionalFormattings::CreateItem();
    if (auto* own = dynamic_cast<TXLSConditionalFormat*>(cf.get()))
        own->FSheet = Owner;
    return cf;
}

int TXLSConditionalFormats::Find(int col, int row) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->Sqref.IndexOfCell(col, row) >= 0)
            return i;
    return -1;
}

void TXLSConditionalFormats::Delete(int index) {
    CheckIndex(index, Count());
    TXc12ConditionalFormattings::Delete(index);
}

// ---------------------------------------------------------------- autofilter

void TXLSAutofilterColumn::SetValues(const QStringList& values, bool blank) {
    // Clear resets the whole column, so its place in the filter is saved first and put back.
    const int id = ColId;
    Clear();
    ColId = id;
    HasFilters = true;
    Filters = values;
    Blank = blank;
}

void TXLSAutofilterColumn::SetCustom(TXLSFilterOperator op, const QString& value) {
    const int id = ColId;
    Clear();
    ColId = id;
    HasCustomFilters = true;
    CustomFilters.push_back({uint8_t(op), value});
}

void TXLSAutofilterColumn::SetCustom(TXLSFilterOperator op1, const QString& value1, bool isAnd, TXLSFilterOperator op2,
                                     const QString& value2) {
    // This call clears the column, so And and the second condition must be set after it or they
    // would be lost.
    SetCustom(op1, value1);
    And = isAnd;
    CustomFilters.push_back({uint8_t(op2), value2});
}

TXLSAutofilter::TXLSAutofilter(TXLSClassFactory* factory, TXc12DataWorksheet* sheet, TXLSNames* names)
    : TXc12AutoFilter(factory, sheet), FNames(names) {}

// Clearing first drops the columns of the former area, whose numbers are relative to that area.
// The sheet's built-in filter name is then set to the new area; without a names list or a sheet
// only the filter itself changes.
void TXLSAutofilter::SetArea(int col1, int row1, int col2, int row2) {
    CheckArea(col1, row1, col2, row2, "filter");
    TXc12AutoFilter::Clear();
    Ref = MakeCellArea(col1, row1, col2, row2);
    Present = true;
    if (!FNames || !Sheet())
        return;
    FNames->SetFilterDatabase(*Sheet(), Ref);
}

void TXLSAutofilter::Remove() {
    TXc12AutoFilter::Clear();
    if (!FNames || !Sheet())
        return;
    const int at = FNames->FindBuiltIn(bnFilterDatabase, Sheet()->Index);
    // The base Delete is named on purpose: the found position counts Free names, whereas
    // TXLSNames::Delete expects an index that skips them.
    if (at >= 0)
        FNames->TXc12DefinedNames::Delete(at);
}

// colId counts from the area's first column, not from the sheet's: a filter on C to F takes 0 to
// 3. A column that exists already is returned with its conditions kept.
TXLSAutofilterColumn* TXLSAutofilter::AddColumn(int colId) {
    if (!Present)
        throw Exception(QStringLiteral("A filter column needs the filter's area first"));
    if (colId < 0 || colId > Ref.Col2 - Ref.Col1)
        throw Exception(QStringLiteral("Column %1 lies outside the filter's area %2").arg(colId).arg(AreaText()));
    const int at = Find(colId);
    if (at >= 0)
        return Items(at);
    auto* c = static_cast<TXLSAutofilterColumn*>(TXc12AutoFilter::Add());
    c->ColId = colId;
    return c;
}

int TXLSAutofilter::Find(int colId) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->ColId == colId)
            return i;
    return -1;
}

// The index is a place in the list, not a column number; Find turns the one into the other.
void TXLSAutofilter::Delete(int index) {
    CheckIndex(index, Count());
    TXc12AutoFilter::Delete(index);
}

// ---------------------------------------------------------------- the factory

std::unique_ptr<TXc12DefinedNames> TXLSClassFactory::CreateDefinedNames() {
    // This and the creators below pass a kind to CreateObject and unpack the result. The type
    // given to Take must be the very one CreateObject makes for that kind, or the result is null.
    return Take<TXLSNames>(CreateObject(ckNames, {}));
}
std::unique_ptr<TXc12DefinedName> TXLSClassFactory::CreateDefinedName() {
    return Take<TXLSName>(CreateObject(ckName, {}));
}
std::unique_ptr<TXc12MergedCells> TXLSClassFactory::CreateMergedCells() {
    return Take<TXLSMergedCells>(CreateObject(ckMergedCells, {}));
}
std::unique_ptr<TXc12MergedCell> TXLSClassFactory::CreateMergedCell() {
    return Take<TXLSMergedCell>(CreateObject(ckMergedCell, {}));
}
std::unique_ptr<TXc12Hyperlinks> TXLSClassFactory::CreateHyperlinks() {
    return Take<TXLSHyperlinks>(CreateObject(ckHyperlinks, {}));
}
std::unique_ptr<TXc12Hyperlink> TXLSClassFactory::CreateHyperlink(TXc12Hyperlinks* owner) {
    return Take<TXLSHyperlink>(CreateObject(ckHyperlink, owner));
}
std::unique_ptr<TXc12DataValidations> TXLSClassFactory::CreateDataValidations() {
    return Take<TXLSDataValidations>(CreateObject(ckDataValidations, {}));
}
std::unique_ptr<TXc12DataValidation> TXLSClassFactory::CreateDataValidation() {
    return Take<TXLSDataValidation>(CreateObject(ckDataValidation, {}));
}
std::unique_ptr<TXc12ConditionalFormatting> TXLSClassFactory::CreateConditionalFormat() {
    return Take<TXLSConditionalFormat>(CreateObject(ckConditionalFormat, {}));
}
std::unique_ptr<TXc12ConditionalFormattings> TXLSClassFactory::CreateConditionalFormats() {
    return Take<TXLSConditionalFormats>(CreateObject(ckConditionalFormats, {}));
}
std::unique_ptr<TXc12AutoFilter> TXLSClassFactory::CreateAutoFilter(TXc12DataWorksheet* sheet) {
    return Take<TXLSAutofilter>(CreateObject(ckAutofilter, sheet));
}
std::unique_ptr<TXc12AutoFilterColumn> TXLSClassFactory::CreateAutoFilterColumn(TXc12AutoFilter* owner) {
    return Take<TXLSAutofilterColumn>(CreateObject(ckAutofilterColumn, owner));
}
std::unique_ptr<TXPGDocXLSXDrawing> TXLSClassFactory::CreateDrawing() {
    return Take<TXPGDocXLSXDrawing>(CreateObject(ckDrawing, {}));
}

// Null until the factory has a workbook; names and filters made before that get no list to refer
// to.
TXLSNames* TXLSClassFactoryImpl::Names() const {
    return FManager ? static_cast<TXLSNames*>(&FManager->Workbook().DefinedNames()) : nullptr;
}

// Kinds that need no owner are called with an empty one, so the owner is read with get_if, which
// yields null instead of raising when it holds something else.
TXLSFactoryObject TXLSClassFactoryImpl::CreateObject(uint8_t kind, TXLSFactoryParam owner) {
    switch (kind) {
    case ckNames: return std::make_unique<TXLSNames>(this);
    // The name gets the list so that GetContent can look up sheet names through it.
    case ckName: return std::make_unique<TXLSName>(FManager ? Names() : nullptr);
    case ckMergedCells: return std::make_unique<TXLSMergedCells>(this);
    case ckMergedCell: return std::make_unique<TXLSMergedCell>();
    case ckHyperlinks: return std::make_unique<TXLSHyperlinks>(this);
    case ckHyperlink: {
        auto link = std::make_unique<TXLSHyperlink>();
        if (auto* list = std::get_if<TXc12Hyperlinks*>(&owner))
            link->Owner = *list;
        return link;
    }
    case ckDataValidations: return std::make_unique<TXLSDataValidations>(this);
    case ckDataValidation: return std::make_unique<TXLSDataValidation>();
    case ckConditionalFormat: return std::make_unique<TXLSConditionalFormat>(FManager);
    case ckConditionalFormats: return std::make_unique<TXLSConditionalFormats>(this);
    case ckAutofilter: {
        auto* sheet = std::get_if<TXc12DataWorksheet*>(&owner);
        return std::make_unique<TXLSAutofilter>(this, sheet ? *sheet : nullptr, FManager ? Names() : nullptr);
    }
    case ckAutofilterColumn: return std::make_unique<TXLSAutofilterColumn>();
    case ckDrawing: return std::make_unique<TXPGDocXLSXDrawing>();
    // An unknown kind gives the empty alternative, which Take turns into null.
    default: return std::monostate();
    }
}
