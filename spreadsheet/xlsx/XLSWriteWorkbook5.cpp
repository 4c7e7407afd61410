// The workbook part: written last, when every part it names exists.
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXWorkbookRecords5.h"

#include <QSet>

#include <algorithm>
#include <vector>

// Builds the workbook root from the copy kept by the read, if there is one, lays the model's
// records over it, and adds the relationship ids, the sheet list and the defined names. The ids
// were collected while the other parts were written, so those must be finished first. Defined
// names are not built as elements: usable ones are gathered in FDefinedNames, and two callbacks
// hand them out while StoreRoot saves. For that reason the callbacks and the list are released
// only after the store.
void TXLSWriteXLSX::WriteWorkbook() {
    TCT_Workbook& root = *FWriteDoc->GetWorkbook();
    root.Clear();
    auto* kept = dynamic_cast<TXLSXKeptWorkbook*>(FManager.Workbook().Kept.get());
    if (kept)
        root.Assign(*kept->Doc->GetWorkbook());
    TXc12DataWorkbook& wb = FManager.Workbook();
    TXc12DataWorksheets& sheets = FManager.Worksheets();

    XLSXWorkbookRecords::Write(wb, sheets.Count(), root);
    // The pivot caches and external links name the relationships made for them.
    QSet<uint32_t> caches;
    for (int i = 0; i < root.PivotCaches->PivotCache->Count(); ++i) {
        TCT_PivotCache& e = *root.PivotCaches->PivotCache->GetItems(i);
        caches.insert(e.CacheId);
        // A cache without a new relationship keeps the id it came with.
        if (FPivotCacheRelIds.contains(e.CacheId))
            e.SetR_id(FPivotCacheRelIds.value(e.CacheId));
    }
    QList<uint32_t> more = FPivotCacheRelIds.keys();
    // Sorted so that the added caches come out in the same order on each write.
    std::sort(more.begin(), more.end());
    for (uint32_t id : more)
        if (!caches.contains(id)) {
            TCT_PivotCache& e = *root.PivotCaches->PivotCache->Add();
            e.SetCacheId(id);
            e.SetR_id(FPivotCacheRelIds.value(id));
        }
    // References copied from the kept workbook name relationships of the package that was read, so
    // the list is rebuilt from the new ids.
    root.ExternalReferences->ExternalReference->Clear();
    for (const QString& id : FXLinkRelIds)
        root.ExternalReferences->ExternalReference->Add()->SetR_id(id);

    // The sheet list of the workbook model, when it matches, holds the visibility.
    const bool states = wb.Sheets.Count() == sheets.Count();
    // Stays -1 when every sheet is hidden; the views are then left as they are.
    int firstVisible = -1;
    for (int i = 0; i < sheets.Count(); ++i) {
        TCT_Sheet* e = root.Sheets->Sheet->Add();
        e->SetName(SheetNames.value(i));
        e->SetSheetId(uint32_t(i + 1));
        if (states && wb.Sheets.GetItems(i)->State != 0)
            e->SetState(wb.Sheets.GetItems(i)->State);
        else if (firstVisible < 0)
            firstVisible = i;
        e->SetR_id(FSheetRelIds.value(i));
    }
    // A hidden sheet is never the one shown: sheets inserted before it may have moved the view onto one.
    for (int i = 0; states && firstVisible >= 0 && i < root.BookViews->WorkbookView->Count(); ++i) {
        TCT_BookView& view = *root.BookViews->WorkbookView->GetItems(i);
        // The range test comes first because the tab may lie beyond the sheets. If tab 1 is hidden
        // and sheet 0 is the first visible one, the view moves to 0.
        if (int(view.ActiveTab) < sheets.Count() && wb.Sheets.GetItems(int(view.ActiveTab))->State != 0)
            view.ActiveTab = uint32_t(firstVisible);
    }

    TXc12DefinedNames& names = wb.DefinedNames();
    FDefinedNames.clear();
    for (int i = 0; i < names.Count(); ++i) {
        TXc12DefinedName* n = names.GetItems(i);
        // Leaves out freed entries, names without text that are not built in, and names local to a
        // sheet index that does not exist. A negative sheet index passes.
        if (n && !n->Free && !(n->BuiltIn == bnNone && n->GetName().isEmpty()) && n->LocalSheetId < sheets.Count())
            FDefinedNames.push_back(n);
    }
    if (!FDefinedNames.empty()) {
        // Both counters start over here, since the callbacks only move them forward.
        FStreamIndex = 0;
        FDefinedNameIndex = 0;
        root.OnWriteDefinedNames = [this](TCT_DefinedNames& e, bool& more) { WriteDefinedNamesOnce(e, more); };
        root.DefinedNames->OnWriteName = [this](TCT_DefinedName* e, bool& more) { WriteDefinedName(e, more); };
    }

    if (kept) {
        root.CopyAlternates(*kept->Doc->GetWorkbook());
        DeclareKeptNamespaces(*kept->Doc);
    } else {
        DeclareNamespaces(true);
    }
    StoreRoot(FPackage.Container().Workbook, TSmlPart::Workbook);
    root.OnWriteDefinedNames = nullptr;
    root.DefinedNames->OnWriteName = nullptr;
    FDefinedNames.clear();
    root.Clear();
}

// The definedNames element is written once.
void TXLSWriteXLSX::WriteDefinedNamesOnce(TCT_DefinedNames&, bool& more) { more = FStreamIndex++ == 0; }

// A call without an element only asks whether a name is left and does not advance the index.
void TXLSWriteXLSX::WriteDefinedName(TCT_DefinedName* e, bool& more) {
    more = FDefinedNameIndex < int(FDefinedNames.size());
    if (!more || !e)
        return;
    const TXc12DefinedName* n = FDefinedNames[size_t(FDefinedNameIndex++)];
    e->SetName(n->BuiltIn != bnNone ? QStringLiteral("_xlnm.") + Xc12BuiltInNameText(n->BuiltIn) : n->GetName());
    if (n->Hidden)
        e->SetHidden(true);
    // A name with a negative sheet index gets no sheet id and so applies to the whole workbook.
    if (n->LocalSheetId >= 0 && n->LocalSheetId < 65535)
        e->SetLocalSheetId(uint32_t(n->LocalSheetId));
    if (!n->Comment.isEmpty())
        e->SetComment(n->Comment);
    e->CustomMenu = n->CustomMenu;
    e->Description = n->Description;
    e->Help = n->Help;
    e->StatusBar = n->StatusBar;
    e->Function = n->Function;
    e->VbProcedure = n->VbProcedure;
    e->Xlm = n->Xlm;
    // Clamped so that a negative group does not wrap to a huge unsigned number.
    e->FunctionGroupId = uint32_t(std::max(0, n->FunctionGroupId));
    e->ShortcutKey = n->ShortcutKey;
    e->PublishToServer = n->PublishToServer;
    e->WorkbookParameter = n->WorkbookParameter;
    e->Content = n->GetContent();
}
