// The workbook part: written last, when every part it names exists.
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include <algorithm>
#include <vector>

void TXLSWriteXLSX::WriteWorkbook()
{
    TCT_Workbook& root = *FDoc->GetWorkbook();
    root.Clear();
    auto* kept = dynamic_cast<TXLSXKeptWorkbook*>(FManager.Workbook().Kept.get());
    if (kept)
        root.Assign(*kept->Doc->GetWorkbook());
    TXc12DataWorkbook& wb = FManager.Workbook();
    TXc12DataWorksheets& sheets = FManager.Worksheets();

    const TXc12FileVersion& fv = wb.FileVersion;
    root.FileVersion->SetAppName(fv.AppName);
    root.FileVersion->SetLastEdited(fv.LastEdited);
    root.FileVersion->SetLowestEdited(fv.LowestEdited);
    root.FileVersion->SetRupBuild(fv.RupBuild);

    const TXc12WorkbookPr& pr = wb.WorkbookPr;
    if (pr.Date1904)
        root.WorkbookPr->SetDate1904(true);
    if (!pr.CodeName.isEmpty())
        root.WorkbookPr->SetCodeName(pr.CodeName);
    root.WorkbookPr->SetDefaultThemeVersion(uint32_t(pr.DefaultThemeVersion));

    int activeTab = 0;
    for (int i = 0; i < wb.BookViews.Count(); ++i) {
        const TXc12BookView* v = wb.BookViews.GetItems(i);
        TCT_BookView* e = root.BookViews->WorkbookView->Add();
        e->SetXWindow(v->XWindow);
        e->SetYWindow(v->YWindow);
        if (v->WindowWidth > 0)
            e->SetWindowWidth(uint32_t(v->WindowWidth));
        if (v->WindowHeight > 0)
            e->SetWindowHeight(uint32_t(v->WindowHeight));
        if (v->Visibility != 0)
            e->SetVisibility(v->Visibility);
        if (v->TabRatio != 600)
            e->SetTabRatio(uint32_t(std::max(0, v->TabRatio)));
        // A tab outside the sheets written would make the file unreadable.
        activeTab = std::clamp(v->ActiveTab, 0, std::max(0, sheets.Count() - 1));
        if (activeTab != 0)
            e->SetActiveTab(uint32_t(activeTab));
        const int first = std::clamp(v->FirstSheet, 0, std::max(0, sheets.Count() - 1));
        if (first != 0)
            e->SetFirstSheet(uint32_t(first));
    }
    if (wb.BookViews.Count() == 0)
        root.BookViews->WorkbookView->Add()->SetXWindow(0);

    for (int i = 0; i < sheets.Count(); ++i) {
        TCT_Sheet* e = root.Sheets->Sheet->Add();
        e->SetName(SheetNames.value(i));
        e->SetSheetId(uint32_t(i + 1));
        // The sheet list of the workbook model, when it matches, holds the visibility.
        if (wb.Sheets.Count() == sheets.Count() && wb.Sheets.GetItems(i)->State != 0)
            e->SetState(wb.Sheets.GetItems(i)->State);
        e->SetR_id(FSheetRelIds.value(i));
    }

    TXc12DefinedNames& names = wb.DefinedNames();
    std::vector<TXc12DefinedName*> written;
    for (int i = 0; i < names.Count(); ++i) {
        TXc12DefinedName* n = names.GetItems(i);
        if (n && !n->Free && !(n->BuiltIn == bnNone && n->GetName().isEmpty()) && n->LocalSheetId < sheets.Count())
            written.push_back(n);
    }
    if (!written.empty()) {
        FStreamIndex = 0;
        root.OnWriteDefinedNames = [this](TCT_DefinedNames&, bool& more) { more = FStreamIndex++ == 0; };
        root.DefinedNames->OnWriteName = [&written, this](TCT_DefinedName* e, bool& more) {
            more = FStreamTotal < int(written.size());
            if (!more || !e)
                return;
            const TXc12DefinedName* n = written[size_t(FStreamTotal++)];
            e->SetName(n->BuiltIn != bnNone ? QStringLiteral("_xlnm.") + Xc12BuiltInNameText(n->BuiltIn) : n->GetName());
            if (n->Hidden)
                e->SetHidden(true);
            if (n->LocalSheetId >= 0 && n->LocalSheetId < 65535)
                e->SetLocalSheetId(uint32_t(n->LocalSheetId));
            if (!n->Comment.isEmpty())
                e->SetComment(n->Comment);
            e->Content = n->GetContent();
        };
        FStreamTotal = 0;
    }

    const TXc12CalcPr& calc = wb.CalcPr;
    root.CalcPr->SetCalcId(uint32_t(calc.CalcId));
    if (calc.FullCalcOnLoad)
        root.CalcPr->SetFullCalcOnLoad(true);

    if (kept)
        DeclareKeptNamespaces(*kept->Doc);
    else
        DeclareNamespaces(true);
    StoreRoot(FPackage.Container().Workbook, TSmlPart::Workbook);
    root.OnWriteDefinedNames = nullptr;
    root.DefinedNames->OnWriteName = nullptr;
    root.Clear();
}
