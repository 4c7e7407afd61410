/*
 * Resets, looks up and creates the holders of a sheet's parts. Each Clear brings a holder back to
 * the defaults its header initialisers give, so a default changed in one place must be changed in
 * the other. Lists that know a class factory create their items through it, and the factory's
 * default methods at the end supply the plain types. Lookups run through the lists in order and
 * return the first match.
 */
#include "spreadsheet/model/Xc12DataWorksheetParts.h"

#include "spreadsheet/model/Xc12ClassFactory.h"

void RaiseXc12IndexError() { RaiseXc12(QStringLiteral("Index out of range")); }

// Clearing Present makes the state count as absent, so it is not written.
void TXc12SortState::Clear() {
    ColumnSort = false;
    CaseSensitive = false;
    SortMethod = 2;
    Ref = TXLSCellArea();
    SortConditions.Clear();
    Present = false;
    Kept.reset();
}

// Assigning a fresh object resets every field of this class, including ones added later. Fields of
// a derived class are not touched.
void TXc12AutoFilterColumn::Clear() {
    const TXc12AutoFilterColumn fresh;
    *this = fresh;
}

TXc12AutoFilter::~TXc12AutoFilter() = default;

TXc12AutoFilterColumn* TXc12AutoFilter::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12IndexError();
    return FColumns[static_cast<size_t>(index)].get();
}

TXc12AutoFilterColumn* TXc12AutoFilter::Add() {
    TXc12ClassFactory fallback;
    FColumns.push_back((FFactory ? FFactory : &fallback)->CreateAutoFilterColumn(this));
    // Clear gives the column this class's defaults even if the factory preset some of its fields.
    FColumns.back()->Clear();
    return FColumns.back().get();
}

void TXc12AutoFilter::Delete(int index) {
    // Called only for its range check, which raises before erase could get a bad position.
    GetItems(index);
    FColumns.erase(FColumns.begin() + index);
}

// The factory and the sheet pointer stay, so the filter can be filled again. Column pointers
// handed out earlier end here.
void TXc12AutoFilter::Clear() {
    Ref = TXLSCellArea();
    SortState.Clear();
    FColumns.clear();
    Present = false;
    Kept.reset();
}

TXc12Color TXc12Colors::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12IndexError();
    return FItems[static_cast<size_t>(index)];
}

void TXc12ColorScale::Clear() {
    Cfvos.Clear();
    Colors.Clear();
    Present = false;
}

// Used by both the field initialiser and Clear, so a new bar and a cleared one carry the same
// colour.
TXc12Color TXc12DataBar::NoColor() {
    TXc12Color c;
    c.Kind = 4;
    return c;
}

void TXc12DataBar::Clear() {
    MinLength = 10;
    MaxLength = 90;
    ShowValue = true;
    Cfvo[0].Clear();
    Cfvo[1].Clear();
    Color = NoColor();
    Present = false;
}

void TXc12IconSet::Clear() {
    IconSet = 3;
    ShowValue = true;
    Percent = true;
    Reverse = false;
    Cfvos.Clear();
    Present = false;
}

// Counts up to the last slot that was set, not the number of set slots: with only slot 1 set the
// result is 2. A slot is unset when its string is null; an empty but non-null string counts.
int TXc12CfRule::FormulaCount() const {
    int n = 3;
    while (n > 0 && FFormulas[n - 1].isNull())
        --n;
    return n;
}

QString TXc12CfRule::GetFormulas(int index) const {
    if (index < 0 || index > 2)
        RaiseXc12IndexError();
    return FFormulas[index];
}

void TXc12CfRule::SerFormulas(int index, const QString& text) {
    if (index < 0 || index > 2)
        RaiseXc12IndexError();
    // A null text is stored as an empty one, so the slot counts as set in FormulaCount.
    FFormulas[index] = text.isNull() ? QStringLiteral("") : text;
    // The compiled bytes belong to the old text and must go with it.
    FCompiled[index].clear();
}

void TXc12CfRule::Clear() {
    Type = 255;
    DxfId = -1;
    Priority = 0;
    StopIfTrue = false;
    AboveAverage = true;
    Percent = false;
    Bottom = false;
    Operator = 255;
    Text.clear();
    TimePeriod = 255;
    Rank = 0;
    StdDev = 0;
    EqualAverage = false;
    ColorScale.Clear();
    DataBar.Clear();
    IconSet.Clear();
    for (int i = 0; i < 3; ++i) {
        // The string must be null, not just empty, or FormulaCount would still report the slot.
        FFormulas[i] = QString();
        FCompiled[i].clear();
    }
    Kept.reset();
}

void TXc12ConditionalFormatting::Clear() {
    Pivot = false;
    Sqref.Clear();
    CfRules.Clear();
    Kept.reset();
}

std::unique_ptr<TXc12ConditionalFormatting> TXc12ConditionalFormattings::CreateItem() {
    TXc12ClassFactory fallback;
    return (FFactory ? FFactory : &fallback)->CreateConditionalFormat();
}

void TXc12DataValidation::Clear() {
    Type = ErrorStyle = ImeMode = Operator = 0;
    AllowBlank = ShowDropDown = ShowInputMessage = ShowErrorMessage = false;
    ErrorTitle.clear();
    Error.clear();
    PromptTitle.clear();
    Prompt.clear();
    Sqref.Clear();
    Formula1.clear();
    Formula2.clear();
    // The flags are separate from the texts, so they need their own reset.
    HasFormula1 = HasFormula2 = false;
    Kept.reset();
}

void TXc12DataValidations::Clear() {
    // The base name is required: a bare Clear() here would call this override again without end.
    TXc12ItemList<TXc12DataValidation>::Clear();
    DisablePrompts = false;
    XWindow = YWindow = -1;
    Kept.reset();
}

std::unique_ptr<TXc12DataValidation> TXc12DataValidations::CreateItem() {
    TXc12ClassFactory fallback;
    auto v = (FFactory ? FFactory : &fallback)->CreateDataValidation();
    v->Clear();
    return v;
}

// Resets field by field because the filter and the columns own their items through unique
// pointers, so a table cannot be assigned from a fresh one. A new field must be added here too.
// The filter is cleared in place and keeps its factory.
void TXc12Table::Clear() {
    Id = 0;
    Name.clear();
    DisplayName.clear();
    Comment.clear();
    Ref = TXLSCellArea();
    TableType = 0;
    HeaderRowCount = 1;
    InsertRow = InsertRowShift = false;
    TotalsRowCount = 0;
    TotalsRowShown = true;
    Published = false;
    HeaderRowDxfId = DataDxfId = TotalsRowDxfId = HeaderRowBorderDxfId = TableBorderDxfId = TotalsRowBorderDxfId = -1;
    HeaderRowCellStyle.clear();
    DataCellStyle.clear();
    TotalsRowCellStyle.clear();
    ConnectionId = -1;
    AutoFilter.Clear();
    SortState.Clear();
    Columns.Clear();
    StyleInfo = TXc12TableStyleInfo();
    RelId.clear();
    Kept.reset();
}

int TXc12Tables::Find(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const TXc12Table* t = GetItems(i);
        // Either name can match, so an earlier table's Name wins over a later table's DisplayName.
        // The empty check keeps an empty search text from matching a table that merely lacks a
        // Name.
        if (t->DisplayName.compare(name, Qt::CaseInsensitive) == 0 ||
            (!t->Name.isEmpty() && t->Name.compare(name, Qt::CaseInsensitive) == 0))
            return i;
    }
    return -1;
}

void TXc12Comment::SetDefaultAnchor(int dpiX, int dpiY) {
    // Scales from 96 pixels per inch, with 48 added to round to nearest: 15 pixels at 144 give
    // (2160 + 48) / 96 = 23. A resolution of zero or less leaves the pixels unscaled.
    auto scaled = [](int pixels, int dpi) { return dpi > 0 ? (pixels * dpi + 48) / 96 : pixels; };
    // For a comment at C5 (Col 2, Row 4) the box runs from column 3, row 3 to column 5, row 7, all
    // 0-based.
    Anchor[0] = Col + 1;
    Anchor[1] = scaled(15, dpiX);
    // In the top row, Row - 1 would be negative, so the box starts at row 0.
    Anchor[2] = Row < 2 ? 0 : Row - 1;
    Anchor[3] = scaled(10, dpiY);
    Anchor[4] = Col + 3;
    Anchor[5] = scaled(31, dpiX);
    Anchor[6] = Row + 3;
    Anchor[7] = scaled(9, dpiY);
}

// The comparison is exact, so names differing in case become two authors. The list owns the
// author, and the pointer holds until it is deleted or the list is cleared.
TXc12Author* TXc12Comments::FindOrAddAuthor(const QString& name) {
    for (int i = 0; i < Authors.Count(); ++i)
        if (Authors.GetItems(i)->Name == name)
            return Authors.GetItems(i);
    TXc12Author* a = Authors.Add();
    a->Name = name;
    return a;
}

TXc12Comment* TXc12Comments::Find(int col, int row) const {
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->Col == col && GetItems(i)->Row == row)
            return GetItems(i);
    return nullptr;
}

void TXc12Comments::Clear() {
    // Comments go before the authors because they hold plain pointers to them.
    TXc12ItemList<TXc12Comment>::Clear();
    Authors.Clear();
    Kept.reset();
}

void TXc12ProtectedRange::Clear() {
    Kept.reset();
    Password = 0;
    Sqref.Clear();
    Name.clear();
    SecurityDescriptor.clear();
}

TXc12InputCell* Tx12InputCells::AddFromText(const QString& text) {
    int col = 0, row = 0;
    // Parsing comes before Add, so a bad reference leaves no blank cell in the list.
    if (!RefStrToColRow(text, col, row))
        return nullptr;
    TXc12InputCell* c = Add();
    c->Col = col;
    c->Row = row;
    return c;
}

std::unique_ptr<TXc12DataValidations> TXc12ClassFactory::CreateDataValidations() {
    // Passing this factory on lets the list ask it for each validation; it must outlive the list.
    return std::make_unique<TXc12DataValidations>(this);
}

std::unique_ptr<TXc12DataValidation> TXc12ClassFactory::CreateDataValidation() {
    return std::make_unique<TXc12DataValidation>();
}

std::unique_ptr<TXc12ConditionalFormatting> TXc12ClassFactory::CreateConditionalFormat() {
    return std::make_unique<TXc12ConditionalFormatting>();
}

std::unique_ptr<TXc12ConditionalFormattings> TXc12ClassFactory::CreateConditionalFormats() {
    return std::make_unique<TXc12ConditionalFormattings>(this);
}

std::unique_ptr<TXc12AutoFilter> TXc12ClassFactory::CreateAutoFilter(TXc12DataWorksheet* sheet) {
    return std::make_unique<TXc12AutoFilter>(this, sheet);
}

std::unique_ptr<TXc12AutoFilterColumn> TXc12ClassFactory::CreateAutoFilterColumn(TXc12AutoFilter* owner) {
    // The plain column needs no link to its filter.
    Q_UNUSED(owner);
    return std::make_unique<TXc12AutoFilterColumn>();
}
