#include "spreadsheet/xlsx/XLSXWorkbookRecords5.h"

#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <algorithm>

namespace {

template <class T>
bool Present(const std::unique_ptr<T>& e) {
    return e && e->IsPresent();
}

int Signed(uint32_t v) { return int(std::min<uint32_t>(v, uint32_t(INT32_MAX))); }

uint32_t Unsigned(int v) { return uint32_t(std::max(0, v)); }

}  // namespace

void XLSXReadWorkbookRecords(const TCT_Workbook& e, TXc12DataWorkbook& wb) {
    if (Present(e.FileVersion)) {
        const TCT_FileVersion& f = *e.FileVersion;
        wb.FileVersion.SetAppName(f.AppName);
        wb.FileVersion.SetLastEdited(f.LastEdited);
        wb.FileVersion.SetLowestEdited(f.LowestEdited);
        wb.FileVersion.SetRupBuild(f.RupBuild);
        wb.FileVersion.SetCodeName(f.CodeName);
    }
    if (Present(e.FileSharing)) {
        const TCT_FileSharing& f = *e.FileSharing;
        wb.FileSharing.ReadOnlyRecommended = f.ReadOnlyRecommended;
        wb.FileSharing.UserName = f.UserName;
        wb.FileSharing.ReservationPassword = f.ReservationPassword;
    }
    if (Present(e.WorkbookPr)) {
        const TCT_WorkbookPr& f = *e.WorkbookPr;
        TXc12WorkbookPr& m = wb.WorkbookPr;
        m.Date1904 = f.Date1904;
        m.ShowObjects = f.ShowObjects;
        m.ShowBorderUnselectedTables = f.ShowBorderUnselectedTables;
        m.FilterPrivacy = f.FilterPrivacy;
        m.PromptedSolutions = f.PromptedSolutions;
        m.ShowInkAnnotation = f.ShowInkAnnotation;
        m.BackupFile = f.BackupFile;
        m.SaveExternalLinkValues = f.SaveExternalLinkValues;
        m.UpdateLinks = f.UpdateLinks;
        m.CodeName = f.CodeName;
        m.HidePivotFieldList = f.HidePivotFieldList;
        m.ShowPivotChartFilter = f.ShowPivotChartFilter;
        m.AllowRefreshQuery = f.AllowRefreshQuery;
        m.PublishItems = f.PublishItems;
        m.CheckCompatibility = f.CheckCompatibility;
        m.AutoCompressPictures = f.AutoCompressPictures;
        m.RefreshAllConnections = f.RefreshAllConnections;
        if (f.Has(TCT_WorkbookPr::aDefaultThemeVersion))
            m.DefaultThemeVersion = Signed(f.DefaultThemeVersion);
    }
    if (Present(e.WorkbookProtection)) {
        const TCT_WorkbookProtection& f = *e.WorkbookProtection;
        TXc12WorkbookProtection& m = wb.WorkbookProtection;
        m.WorkbookPassword = f.WorkbookPassword;
        m.RevisionsPassword = f.RevisionsPassword;
        m.LockStructure = f.LockStructure;
        m.LockWindows = f.LockWindows;
        m.LockRevision = f.LockRevision;
    }
    if (Present(e.BookViews) && e.BookViews->WorkbookView->Count() > 0) {
        wb.BookViews.Reset(false);
        for (int i = 0; i < e.BookViews->WorkbookView->Count(); ++i) {
            const TCT_BookView& f = *e.BookViews->WorkbookView->GetItems(i);
            TXc12BookView& m = *wb.BookViews.Add();
            m.Visibility = f.Visibility;
            m.Minimized = f.Minimized;
            m.ShowHorizontalScroll = f.ShowHorizontalScroll;
            m.ShowVerticalScroll = f.ShowVerticalScroll;
            m.ShowSheetTabs = f.ShowSheetTabs;
            m.XWindow = f.XWindow;
            m.YWindow = f.YWindow;
            m.WindowWidth = Signed(f.WindowWidth);
            m.WindowHeight = Signed(f.WindowHeight);
            m.TabRatio = Signed(f.TabRatio);
            m.FirstSheet = Signed(f.FirstSheet);
            m.ActiveTab = Signed(f.ActiveTab);
            m.AutoFilterDateGrouping = f.AutoFilterDateGrouping;
        }
    }
    if (Present(e.FunctionGroups)) {
        wb.FunctionGroups.BuiltInGroupCount = Signed(e.FunctionGroups->BuiltInGroupCount);
        for (int i = 0; i < e.FunctionGroups->FunctionGroup->Count(); ++i)
            wb.FunctionGroups.Add(e.FunctionGroups->FunctionGroup->GetItems(i)->Name);
    }
    if (Present(e.CalcPr)) {
        const TCT_CalcPr& f = *e.CalcPr;
        TXc12CalcPr& m = wb.CalcPr;
        if (f.Has(TCT_CalcPr::aCalcId))
            m.CalcId = Signed(f.CalcId);
        m.CalcMode = f.CalcMode;
        m.FullCalcOnLoad = f.FullCalcOnLoad;
        m.RefMode = f.RefMode;
        m.Iterate = f.Iterate;
        m.IterateCount = Signed(f.IterateCount);
        m.IterateDelta = f.IterateDelta;
        m.FullPrecision = f.FullPrecision;
        m.CalcCompleted = f.CalcCompleted;
        m.CalcOnSave = f.CalcOnSave;
        m.ConcurrentCalc = f.ConcurrentCalc;
        m.ConcurrentManualCount = Signed(f.ConcurrentManualCount);
        m.ForceFullCalc = f.ForceFullCalc;
    }
    if (Present(e.OleSize))
        wb.OleSize = AreaStrToCellArea(e.OleSize->Ref);
    if (Present(e.CustomWorkbookViews))
        for (int i = 0; i < e.CustomWorkbookViews->CustomWorkbookView->Count(); ++i) {
            const TCT_CustomWorkbookView& f = *e.CustomWorkbookViews->CustomWorkbookView->GetItems(i);
            TXc12CustomWorkbookView& m = *wb.CustomWorkbookViews.Add();
            m.Name = f.Name;
            m.Guid = f.Guid;
            m.AutoUpdate = f.AutoUpdate;
            m.MergeInterval = Signed(f.MergeInterval);
            m.ChangesSavedWin = f.ChangesSavedWin;
            m.OnlySync = f.OnlySync;
            m.PersonalView = f.PersonalView;
            m.IncludePrintSettings = f.IncludePrintSettings;
            m.IncludeHiddenRowCol = f.IncludeHiddenRowCol;
            m.Maximized = f.Maximized;
            m.Minimized = f.Minimized;
            m.ShowHorizontalScroll = f.ShowHorizontalScroll;
            m.ShowVerticalScroll = f.ShowVerticalScroll;
            m.ShowSheetTabs = f.ShowSheetTabs;
            m.XWindow = f.XWindow;
            m.YWindow = f.YWindow;
            m.WindowWidth = Signed(f.WindowWidth);
            m.WindowHeight = Signed(f.WindowHeight);
            m.TabRatio = Signed(f.TabRatio);
            m.ActiveSheetId = Signed(f.ActiveSheetId);
            m.ShowFormulaBar = f.ShowFormulaBar;
            m.ShowStatusbar = f.ShowStatusbar;
            m.ShowComments = f.ShowComments;
            m.ShowObjects = f.ShowObjects;
        }
    if (Present(e.PivotCaches))
        for (int i = 0; i < e.PivotCaches->PivotCache->Count(); ++i) {
            const TCT_PivotCache& f = *e.PivotCaches->PivotCache->GetItems(i);
            TXc12PivotCache& m = *wb.PivotCaches.Add();
            m.CacheId = f.CacheId;
            m.RelId = f.R_id;
        }
    if (Present(e.SmartTagPr)) {
        wb.SmartTagPr.Embed = e.SmartTagPr->Embed;
        wb.SmartTagPr.Show = e.SmartTagPr->Show;
    }
    if (Present(e.SmartTagTypes))
        for (int i = 0; i < e.SmartTagTypes->SmartTagType->Count(); ++i) {
            const TCT_SmartTagType& f = *e.SmartTagTypes->SmartTagType->GetItems(i);
            TXc12SmartTagType& m = *wb.SmartTagTypes.Add();
            m.NamespaceUri = f.NamespaceUri;
            m.Name = f.Name;
            m.Url = f.Url;
        }
    if (Present(e.WebPublishing)) {
        const TCT_WebPublishing& f = *e.WebPublishing;
        TXc12WebPublishing& m = wb.WebPublishing;
        m.Css = f.Css;
        m.Thicket = f.Thicket;
        m.LongFileNames = f.LongFileNames;
        m.Vml = f.Vml;
        m.AllowPng = f.AllowPng;
        m.TargetScreenSize = f.TargetScreenSize;
        m.Dpi = Signed(f.Dpi);
        m.CodePage = Signed(f.CodePage);
    }
    if (e.FileRecoveryPr)
        for (int i = 0; i < e.FileRecoveryPr->Count(); ++i) {
            const TCT_FileRecoveryPr& f = *e.FileRecoveryPr->GetItems(i);
            TXc12FileRecoveryPr& m = *wb.FileRecoveryPrs.Add();
            m.AutoRecover = f.AutoRecover;
            m.CrashSave = f.CrashSave;
            m.DataExtractLoad = f.DataExtractLoad;
            m.RepairLoad = f.RepairLoad;
        }
    if (Present(e.WebPublishObjects))
        for (int i = 0; i < e.WebPublishObjects->WebPublishObject->Count(); ++i) {
            const TCT_WebPublishObject& f = *e.WebPublishObjects->WebPublishObject->GetItems(i);
            TXc12WebPublishObject& m = *wb.WebPublishObjects.Add();
            m.Id = Signed(f.Id);
            m.DivId = f.DivId;
            m.SourceObject = f.SourceObject;
            m.DestinationFile = f.DestinationFile;
            m.Title = f.Title;
            m.AutoRepublish = f.AutoRepublish;
        }
}

void XLSXWriteWorkbookRecords(const TXc12DataWorkbook& wb, int sheetCount, TCT_Workbook& e) {
    const TXc12FileVersion& fv = wb.FileVersion;
    e.FileVersion->SetAppName(fv.AppName);
    e.FileVersion->SetLastEdited(fv.LastEdited);
    e.FileVersion->SetLowestEdited(fv.LowestEdited);
    e.FileVersion->SetRupBuild(fv.RupBuild);
    if (!fv.CodeName.isEmpty())
        e.FileVersion->SetCodeName(fv.CodeName);

    // Plain assignments: a value at its default is written only when the file had it.
    TCT_FileSharing& fs = *e.FileSharing;
    fs.ReadOnlyRecommended = wb.FileSharing.ReadOnlyRecommended;
    fs.UserName = wb.FileSharing.UserName;
    fs.ReservationPassword = wb.FileSharing.ReservationPassword;

    const TXc12WorkbookPr& pr = wb.WorkbookPr;
    TCT_WorkbookPr& p = *e.WorkbookPr;
    p.Date1904 = pr.Date1904;
    p.ShowObjects = pr.ShowObjects;
    p.ShowBorderUnselectedTables = pr.ShowBorderUnselectedTables;
    p.FilterPrivacy = pr.FilterPrivacy;
    p.PromptedSolutions = pr.PromptedSolutions;
    p.ShowInkAnnotation = pr.ShowInkAnnotation;
    p.BackupFile = pr.BackupFile;
    p.SaveExternalLinkValues = pr.SaveExternalLinkValues;
    p.UpdateLinks = pr.UpdateLinks;
    p.CodeName = pr.CodeName;
    p.HidePivotFieldList = pr.HidePivotFieldList;
    p.ShowPivotChartFilter = pr.ShowPivotChartFilter;
    p.AllowRefreshQuery = pr.AllowRefreshQuery;
    p.PublishItems = pr.PublishItems;
    p.CheckCompatibility = pr.CheckCompatibility;
    p.AutoCompressPictures = pr.AutoCompressPictures;
    p.RefreshAllConnections = pr.RefreshAllConnections;
    p.SetDefaultThemeVersion(Unsigned(pr.DefaultThemeVersion));

    const TXc12WorkbookProtection& wp = wb.WorkbookProtection;
    TCT_WorkbookProtection& w = *e.WorkbookProtection;
    w.WorkbookPassword = wp.WorkbookPassword;
    w.RevisionsPassword = wp.RevisionsPassword;
    w.LockStructure = wp.LockStructure;
    w.LockWindows = wp.LockWindows;
    w.LockRevision = wp.LockRevision;

    // A view's tabs outside the sheets written would make the file unreadable.
    const int lastSheet = std::max(0, sheetCount - 1);
    for (int i = 0; i < wb.BookViews.Count(); ++i) {
        const TXc12BookView& m = *wb.BookViews.GetItems(i);
        TCT_BookView& f = *e.BookViews->WorkbookView->Add();
        f.Visibility = m.Visibility;
        f.Minimized = m.Minimized;
        f.ShowHorizontalScroll = m.ShowHorizontalScroll;
        f.ShowVerticalScroll = m.ShowVerticalScroll;
        f.ShowSheetTabs = m.ShowSheetTabs;
        f.SetXWindow(m.XWindow);
        f.SetYWindow(m.YWindow);
        if (m.WindowWidth > 0)
            f.SetWindowWidth(Unsigned(m.WindowWidth));
        if (m.WindowHeight > 0)
            f.SetWindowHeight(Unsigned(m.WindowHeight));
        f.TabRatio = Unsigned(m.TabRatio);
        f.FirstSheet = uint32_t(std::clamp(m.FirstSheet, 0, lastSheet));
        f.ActiveTab = uint32_t(std::clamp(m.ActiveTab, 0, lastSheet));
        f.AutoFilterDateGrouping = m.AutoFilterDateGrouping;
    }
    if (wb.BookViews.Count() == 0)
        e.BookViews->WorkbookView->Add()->SetXWindow(0);

    TCT_FunctionGroups& fg = *e.FunctionGroups;
    fg.FunctionGroup->Clear();
    fg.BuiltInGroupCount = Unsigned(wb.FunctionGroups.BuiltInGroupCount);
    for (const QString& name : wb.FunctionGroups.Names)
        fg.FunctionGroup->Add()->SetName(name);

    const TXc12CalcPr& cm = wb.CalcPr;
    TCT_CalcPr& c = *e.CalcPr;
    c.SetCalcId(Unsigned(cm.CalcId));
    c.CalcMode = cm.CalcMode;
    c.FullCalcOnLoad = cm.FullCalcOnLoad;
    c.RefMode = cm.RefMode;
    c.Iterate = cm.Iterate;
    c.IterateCount = Unsigned(cm.IterateCount);
    c.IterateDelta = cm.IterateDelta;
    c.FullPrecision = cm.FullPrecision;
    c.CalcCompleted = cm.CalcCompleted;
    c.CalcOnSave = cm.CalcOnSave;
    c.ConcurrentCalc = cm.ConcurrentCalc;
    c.ConcurrentManualCount = Unsigned(cm.ConcurrentManualCount);
    c.ForceFullCalc = cm.ForceFullCalc;

    // An area the model could not parse stays as the file had it.
    const QString ole = CellAreaToRefStr(wb.OleSize);
    if (!ole.isEmpty())
        e.OleSize->SetRef(ole);

    e.CustomWorkbookViews->CustomWorkbookView->Clear();
    for (int i = 0; i < wb.CustomWorkbookViews.Count(); ++i) {
        const TXc12CustomWorkbookView& m = *wb.CustomWorkbookViews.GetItems(i);
        TCT_CustomWorkbookView& f = *e.CustomWorkbookViews->CustomWorkbookView->Add();
        f.SetName(m.Name);
        f.SetGuid(m.Guid);
        f.AutoUpdate = m.AutoUpdate;
        f.MergeInterval = Unsigned(m.MergeInterval);
        f.ChangesSavedWin = m.ChangesSavedWin;
        f.OnlySync = m.OnlySync;
        f.PersonalView = m.PersonalView;
        f.IncludePrintSettings = m.IncludePrintSettings;
        f.IncludeHiddenRowCol = m.IncludeHiddenRowCol;
        f.Maximized = m.Maximized;
        f.Minimized = m.Minimized;
        f.ShowHorizontalScroll = m.ShowHorizontalScroll;
        f.ShowVerticalScroll = m.ShowVerticalScroll;
        f.ShowSheetTabs = m.ShowSheetTabs;
        f.XWindow = m.XWindow;
        f.YWindow = m.YWindow;
        f.WindowWidth = Unsigned(m.WindowWidth);
        f.WindowHeight = Unsigned(m.WindowHeight);
        f.TabRatio = Unsigned(m.TabRatio);
        f.SetActiveSheetId(Unsigned(m.ActiveSheetId));
        f.ShowFormulaBar = m.ShowFormulaBar;
        f.ShowStatusbar = m.ShowStatusbar;
        f.ShowComments = m.ShowComments;
        f.ShowObjects = m.ShowObjects;
    }

    e.PivotCaches->PivotCache->Clear();
    for (int i = 0; i < wb.PivotCaches.Count(); ++i) {
        const TXc12PivotCache& m = *wb.PivotCaches.GetItems(i);
        TCT_PivotCache& f = *e.PivotCaches->PivotCache->Add();
        f.SetCacheId(m.CacheId);
        f.SetR_id(m.RelId);
    }

    e.SmartTagPr->Embed = wb.SmartTagPr.Embed;
    e.SmartTagPr->Show = wb.SmartTagPr.Show;
    e.SmartTagTypes->SmartTagType->Clear();
    for (int i = 0; i < wb.SmartTagTypes.Count(); ++i) {
        const TXc12SmartTagType& m = *wb.SmartTagTypes.GetItems(i);
        TCT_SmartTagType& f = *e.SmartTagTypes->SmartTagType->Add();
        f.NamespaceUri = m.NamespaceUri;
        f.Name = m.Name;
        f.Url = m.Url;
    }

    const TXc12WebPublishing& wm = wb.WebPublishing;
    TCT_WebPublishing& wf = *e.WebPublishing;
    wf.Css = wm.Css;
    wf.Thicket = wm.Thicket;
    wf.LongFileNames = wm.LongFileNames;
    wf.Vml = wm.Vml;
    wf.AllowPng = wm.AllowPng;
    wf.TargetScreenSize = wm.TargetScreenSize;
    wf.Dpi = Unsigned(wm.Dpi);
    wf.CodePage = Unsigned(wm.CodePage);

    e.FileRecoveryPr->Clear();
    for (int i = 0; i < wb.FileRecoveryPrs.Count(); ++i) {
        const TXc12FileRecoveryPr& m = *wb.FileRecoveryPrs.GetItems(i);
        TCT_FileRecoveryPr& f = *e.FileRecoveryPr->Add();
        // An element with every value at its default is still written.
        if (m.AutoRecover && !m.CrashSave && !m.DataExtractLoad && !m.RepairLoad)
            f.SetAutoRecover(true);
        f.AutoRecover = m.AutoRecover;
        f.CrashSave = m.CrashSave;
        f.DataExtractLoad = m.DataExtractLoad;
        f.RepairLoad = m.RepairLoad;
    }

    e.WebPublishObjects->WebPublishObject->Clear();
    for (int i = 0; i < wb.WebPublishObjects.Count(); ++i) {
        const TXc12WebPublishObject& m = *wb.WebPublishObjects.GetItems(i);
        TCT_WebPublishObject& f = *e.WebPublishObjects->WebPublishObject->Add();
        f.SetId(Unsigned(m.Id));
        f.SetDivId(m.DivId);
        f.SourceObject = m.SourceObject;
        f.SetDestinationFile(m.DestinationFile);
        f.Title = m.Title;
        f.AutoRepublish = m.AutoRepublish;
    }
    // The count, when the file gave one, follows the list.
    if (e.WebPublishObjects->Has(TCT_WebPublishObjects::aCount))
        e.WebPublishObjects->SetCount(uint32_t(wb.WebPublishObjects.Count()));
}
