/*
 * Builds a sheet from the parts a class factory supplies and manages the list that owns the
 * sheets. Hyperlink and merged cell lists make their entries in CreateArea, which asks the set
 * factory or, without one, a default factory living only for that call. Sheets made by the list
 * share its string table and style sheet, so clearing the list empties those two as well.
 */
#include "spreadsheet/model/Xc12DataWorksheet.h"

#include <algorithm>

TXc12Column* TXc12Columns::Add(TXc12XF* style) {
    FItems.push_back(std::make_unique<TXc12Column>());
    FItems.back()->Style = style;
    return FItems.back().get();
}

void TXc12Columns::Sort() {
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) { return a->Min < b->Min; });
}

TXc12Column* TXc12Columns::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[static_cast<size_t>(index)].get();
}

// Resets the link in place. Address is cleared directly, so AddressChanged does not run, and Owner
// stays because the link still belongs to its list.
void TXc12Hyperlink::Clear() {
    Type = 0;
    Display.clear();
    Address.clear();
    Location.clear();
    Tooltip.clear();
    RelId.clear();
    Assign(0, 0, 0, 0);
}

std::unique_ptr<TCellArea> TXc12Hyperlinks::CreateArea() {
    TXc12ClassFactory fallback;
    auto link = (FFactory ? FFactory : &fallback)->CreateHyperlink(this);
    link->Owner = this;
    return link;
}

TXc12Hyperlink* TXc12Hyperlinks::AddHyperlink() {
    auto* link = static_cast<TXc12Hyperlink*>(Add());
    link->Clear();
    return link;
}

std::unique_ptr<TCellArea> TXc12MergedCells::CreateArea() {
    TXc12ClassFactory fallback;
    return (FFactory ? FFactory : &fallback)->CreateMergedCell();
}

TXc12MergedCell* TXc12MergedCells::AddMerged(const TXLSCellArea& area) {
    return static_cast<TXc12MergedCell*>(AddAreaRec(area));
}

TXc12DataWorksheet::TXc12DataWorksheet(TXc12ClassFactory& factory, int index, TXc12DataSST& sst,
                                       TXc12DataStyleSheet& styles)
    : FCells(std::make_unique<TXLSCellMMU>(index, sst, styles)), FDrawing(factory.CreateDrawing()),
      FComments(std::make_unique<TXc12Comments>(&styles)), FTables(std::make_unique<TXc12Tables>(&factory)),
      FHyperlinks(factory.CreateHyperlinks()), FMergedCells(factory.CreateMergedCells()),
      FAutoFilter(factory.CreateAutoFilter(this)), FConditionalFormats(factory.CreateConditionalFormats()),
      FDataValidations(factory.CreateDataValidations()), FCustomSheetViews(&factory) {
    // CreateAutoFilter has already received this sheet while later members were still unbuilt, so
    // a factory may store the pointer there but not use the sheet through it.
    Index = index;
    // A factory may return no drawing; the default one keeps Drawing() able to dereference its
    // pointer.
    if (!FDrawing)
        FDrawing = std::make_unique<TXPGDocXLSXDrawing>();
    if (FConditionalFormats)
        FConditionalFormats->Owner = this;
    if (FHyperlinks)
        FHyperlinks->SetFactory(&factory);
    if (FMergedCells)
        FMergedCells->SetFactory(&factory);
    AddSheetView();
}

TXc12DataWorksheet::~TXc12DataWorksheet() = default;

// An apostrophe inside the quotes is doubled, so the name reads back whole.
QString TXc12DataWorksheet::GetQuotedName() const {
    // One character other than an ASCII letter or digit is enough to quote the whole name:
    // Sales2024 stays bare, while It's becomes 'It''s'. The doubling works on a copy, so Name
    // keeps its text.
    for (QChar c : Name)
        if (!(c.isDigit() && c.unicode() < 128) && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            QString inner = Name;
            return u'\'' + inner.replace(u'\'', QStringLiteral("''")) + u'\'';
        }
    return Name;
}

TXc12SheetView* TXc12DataWorksheet::AddSheetView() { return FSheetViews.Add(); }

TXc12DataWorksheet* TXc12DataWorksheets::Add(int sheetId) {
    auto sheet = std::make_unique<TXc12DataWorksheet>(FFactory, Count(), FSST, FStyles);
    // Count() does not include the new sheet yet. With two sheets in the list, the third gets
    // index 2 and, for a negative sheetId, id 3; zero is kept as given.
    sheet->SheetId = sheetId < 0 ? Count() + 1 : sheetId;
    return AddItem(std::move(sheet));
}

TXc12DataWorksheet* TXc12DataWorksheets::Insert(int position) {
    auto sheet = std::make_unique<TXc12DataWorksheet>(FFactory, Count(), FSST, FStyles);
    sheet->SheetId = Count() + 1;
    return InsertItem(position, std::move(sheet));
}

int TXc12DataWorksheets::Find(const QString& name) const {
    const QString up = name.toUpper();
    for (int i = 0; i < Count(); ++i)
        if (GetItems(i)->Name.toUpper() == up)
            return i;
    return -1;
}

void TXc12DataWorksheets::Clear() {
    // Sheets go first, since their cell stores were built on the two tables cleared next.
    ClearItems();
    FSST.Clear();
    FStyles.Clear();
}
