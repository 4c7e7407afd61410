/*
 * Makes, finds and empties the workbook-level records of the model, above all the defined names.
 * New names take a freed position before the list grows, and a built-in name is held as a kind
 * with no text. Lookups of workbook-wide names go through an index that is built on the first
 * search and marked stale when a name is added or deleted. The workbook's Clear serves both its
 * constructor and the change to another file.
 */
#include "spreadsheet/model/Xc12DataWorkbook.h"

#include "spreadsheet/model/Xc12DataWorksheet.h"

// ---- class factory (here, beside the classes it makes by default)

std::unique_ptr<TXc12DefinedNames> TXc12ClassFactory::CreateDefinedNames() {
    // The list gets this factory, so the names it adds later are made by the same one.
    return std::make_unique<TXc12DefinedNames>(this);
}

std::unique_ptr<TXc12DefinedName> TXc12ClassFactory::CreateDefinedName() {
    return std::make_unique<TXc12DefinedName>();
}

std::unique_ptr<TXc12MergedCells> TXc12ClassFactory::CreateMergedCells() {
    return std::make_unique<TXc12MergedCells>(this);
}

std::unique_ptr<TXc12MergedCell> TXc12ClassFactory::CreateMergedCell() { return std::make_unique<TXc12MergedCell>(); }

std::unique_ptr<TXc12Hyperlinks> TXc12ClassFactory::CreateHyperlinks() {
    return std::make_unique<TXc12Hyperlinks>(this);
}

std::unique_ptr<TXc12Hyperlink> TXc12ClassFactory::CreateHyperlink(TXc12Hyperlinks* owner) {
    auto link = std::make_unique<TXc12Hyperlink>();
    link->Owner = owner;
    return link;
}

// ---- workbook properties

void TXc12WorkbookPr::Reset(bool keepDateSystem) {
    // Saved first, because the assignment below overwrites every field.
    const bool date1904 = Date1904;
    const uint8_t showObjects = ShowObjects;
    *this = TXc12WorkbookPr();
    if (keepDateSystem) {
        Date1904 = date1904;
        ShowObjects = showObjects;
    }
}

// ---- defined names

namespace {
// Indexed by TXc12BuiltInName, so the order must match the enum: bnPrintArea is 4 and entry 4 is
// "Print_Area". bnNone, 8, lies just past the end.
const char* const BuiltInNames[8] = {"Consolidate_Area", "Extract",      "Database",    "Criteria",
                                     "Print_Area",       "Print_Titles", "Sheet_Title", "_FilterDatabase"};
}

QString Xc12BuiltInNameText(int kind) {
    return kind >= 0 && kind < 8 ? QString::fromLatin1(BuiltInNames[kind]) : QString();
}

// Splits the text into a kind or a plain name. "_xlnm.Print_Area" loses its 6-character prefix,
// matches entry 4 and leaves BuiltIn = bnPrintArea with an empty name. The match is
// case-sensitive.
void TXc12DefinedName::SetName(const QString& text) {
    FName = text;
    if (!text.startsWith(QLatin1String("_xlnm."))) {
        BuiltIn = bnNone;
        return;
    }
    static const int order[8] = {bnPrintArea, bnPrintTitles,     bnCriteria, bnFilterDatabase,
                                 bnExtract,   bnConsolidateArea, bnDatabase, bnSheetTitle};
    for (int kind : order)
        if (text.mid(6) == QLatin1String(BuiltInNames[kind])) {
            BuiltIn = static_cast<uint8_t>(kind);
            FName.clear();
            return;
        }
    // An unknown "_xlnm." name stays an ordinary name with its text.
    BuiltIn = bnNone;
}

// Positions are reused, so every field must be reset here; one left out would carry over from a
// deleted name to the next.
void TXc12DefinedName::Clear() {
    FName.clear();
    Comment.clear();
    CustomMenu.clear();
    Description.clear();
    Help.clear();
    StatusBar.clear();
    LocalSheetId = -1;
    Hidden = Function = VbProcedure = Xlm = false;
    FunctionGroupId = 0;
    ShortcutKey.clear();
    PublishToServer = WorkbookParameter = false;
    BuiltIn = bnNone;
    FContent.clear();
    Compiled.clear();
    Free = false;
}

TXc12DefinedName* TXc12DefinedNames::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    // Freed positions are returned too, so callers that walk the list must test Free.
    return FItems[static_cast<size_t>(index)].get();
}

void TXc12DefinedNames::Delete(int index) {
    TXc12DefinedName* n = GetItems(index);
    n->Clear();
    // Must follow Clear, which sets Free to false.
    n->Free = true;
    FIndexBuilt = false;
}

// The position returned may still be marked free. The caller has to Clear it before asking for
// another, or it would get the same one again.
TXc12DefinedName* TXc12DefinedNames::TakePosition() {
    for (auto& n : FItems)
        if (n->Free)
            return n.get();
    // Serves a list without a factory. It can be local, since the name it makes keeps no link to
    // it.
    TXc12ClassFactory fallback;
    FItems.push_back((FFactory ? FFactory : &fallback)->CreateDefinedName());
    return FItems.back().get();
}

TXc12DefinedName* TXc12DefinedNames::Add(const QString& name, int localSheetId) {
    TXc12DefinedName* n = TakePosition();
    n->Clear();
    n->SetName(name);
    n->LocalSheetId = localSheetId;
    FIndexBuilt = false;
    return n;
}

TXc12DefinedName* TXc12DefinedNames::AddBuiltIn(int kind, int localSheetId) {
    // Tested before a position is taken, so a bad kind leaves the list unchanged. bnNone itself is
    // accepted.
    if (kind < 0 || kind > bnNone)
        RaiseXc12(QStringLiteral("Unknown built in name \"%1\"").arg(kind));
    TXc12DefinedName* n = TakePosition();
    n->Clear();
    n->BuiltIn = static_cast<uint8_t>(kind);
    n->LocalSheetId = localSheetId;
    FIndexBuilt = false;
    return n;
}

int TXc12DefinedNames::FindLocal(const QString& name, int sheet) const {
    const QString up = name.toUpper();
    for (int i = 0; i < Count(); ++i) {
        const auto& n = FItems[static_cast<size_t>(i)];
        if (!n->Free && n->LocalSheetId == sheet && n->GetName().toUpper() == up)
            return i;
    }
    return -1;
}

// A name local to the sheet wins over a workbook-wide one. With "Rate" at position 1 for the
// workbook and at 5 for sheet 2, Find("rate", 2) gives 5 and Find("rate", 0) gives 1.
int TXc12DefinedNames::Find(const QString& name, int sheet) {
    if (sheet >= 0) {
        const int local = FindLocal(name, sheet);
        if (local >= 0)
            return local;
    }
    if (!FIndexBuilt) {
        FIndex.clear();
        for (int i = 0; i < Count(); ++i) {
            const auto& n = FItems[static_cast<size_t>(i)];
            // Of several workbook-wide names that differ only in case, the first position is kept.
            if (n->LocalSheetId == -1 && !n->Free && !FIndex.contains(n->GetName().toUpper()))
                FIndex.insert(n->GetName().toUpper(), i);
        }
        FIndexBuilt = true;
    }
    return FIndex.value(name.toUpper(), -1);
}

int TXc12DefinedNames::FindBuiltIn(int kind, int sheet) const {
    for (int i = 0; i < Count(); ++i) {
        const auto& n = FItems[static_cast<size_t>(i)];
        if (!n->Free && n->BuiltIn == kind && n->LocalSheetId == sheet)
            return i;
    }
    return -1;
}

TXc12DefinedName* TXc12DefinedNames::SetFilterDatabase(const TXc12DataWorksheet& sheet, const TXLSCellArea& area) {
    const int at = FindBuiltIn(bnFilterDatabase, sheet.Index);
    // Reusing the name already there keeps its position when the filter's area changes.
    TXc12DefinedName* n = at >= 0 ? GetItems(at) : AddBuiltIn(bnFilterDatabase, sheet.Index);
    n->Hidden = true;
    n->SetContent(sheet.GetQuotedName() + u'!' +
                  ColRowsToRefStrAbs(area.Col1, area.Row1, area.Col2, area.Row2, true, true, true, true));
    // The text is the definition now; tokens held from a read would say the old area.
    n->Compiled.clear();
    return n;
}

// Unlike Delete, this destroys the records, so pointers obtained earlier are invalid and positions
// start again at 0.
void TXc12DefinedNames::Clear() {
    FItems.clear();
    FIndex.clear();
    FIndexBuilt = false;
}

// ---- workbook

TXc12DataWorkbook::TXc12DataWorkbook(TXc12ClassFactory& factory)
    : TXc12Data(factory), FDefinedNames(factory.CreateDefinedNames()) {
    // DefinedNames() dereferences the pointer untested, so a factory that returns null is covered
    // by a plain list.
    if (!FDefinedNames)
        FDefinedNames = std::make_unique<TXc12DefinedNames>(&factory);
    Clear(true);
}

TXc12DataWorkbook::~TXc12DataWorkbook() = default;

void TXc12DataWorkbook::Clear(bool newWorkbook) {
    UserName.clear();
    Kept.reset();
    FileVersion = TXc12FileVersion();
    FileSharing = TXc12FileSharing();
    // The flag is inverted: a new workbook does not keep the date system.
    WorkbookPr.Reset(!newWorkbook);
    WorkbookProtection = TXc12WorkbookProtection();
    // Leaves one default view, not an empty list, so view 0 exists after every Clear.
    BookViews.Reset(true);
    Sheets.Clear();
    FunctionGroups = TXc12FunctionGroups();
    // Emptied in place, so references from DefinedNames() stay valid and the list keeps its
    // factory.
    FDefinedNames->Clear();
    CalcPr = TXc12CalcPr();
    OleSize = TXLSCellArea();
    CustomWorkbookViews.Clear();
    PivotCaches.Clear();
    // Drops only this workbook's share; another holder keeps the definitions alive.
    PivotCacheDefinitions.reset();
    SmartTagPr = TXc12SmartTagPr();
    SmartTagTypes.Clear();
    WebPublishing = TXc12WebPublishing();
    FileRecoveryPrs.Clear();
    WebPublishObjects.Clear();
    Connections.Clear();
}
