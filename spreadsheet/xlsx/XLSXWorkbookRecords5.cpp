/*
 * Copies the records of a workbook element into the workbook model and back. Each kind of record
 * has one table whose rows pair a model field with an element field and its attribute id, and the
 * same table drives both directions, so a new row is at once read and written. Read takes a single
 * record only when its element is present, while Write stores the single records without such a
 * test and refills the lists from the model. Values that need more than a copy, such as the tab
 * indexes, the function groups and the OLE area, have no row and are handled by hand.
 */
#include "spreadsheet/xlsx/XLSXWorkbookRecords5.h"

#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSXAttributeTable.h"

#include <algorithm>
#include <tuple>

namespace XLSXWorkbookRecords {

using namespace XLSXAttributes;

namespace {

// A file that gives no version keeps the model's.
const auto& FileVersionAttrs() {
    using M = TXc12FileVersion;
    using E = TCT_FileVersion;
    // clang-format off
    static const auto rows = std::tuple{
        Setter(&M::AppName,      &TXc12FileVersion::SetAppName,      &E::AppName,      E::aAppName),
        Setter(&M::LastEdited,   &TXc12FileVersion::SetLastEdited,   &E::LastEdited,   E::aLastEdited),
        Setter(&M::LowestEdited, &TXc12FileVersion::SetLowestEdited, &E::LowestEdited, E::aLowestEdited),
        Setter(&M::RupBuild,     &TXc12FileVersion::SetRupBuild,     &E::RupBuild,     E::aRupBuild),
        Setter(&M::CodeName,     &TXc12FileVersion::SetCodeName,     &E::CodeName,     E::aCodeName, TWrite::IfNotDefault),
    };
    // clang-format on
    return rows;
}

// The rows are a function-local static, as in the other tables: they are built on the first call,
// and the reference returned stays valid afterwards. The reservation password is an ordinary row,
// paired and copied like the two beside it, with no conversion given here.
const auto& FileSharingAttrs() {
    using M = TXc12FileSharing;
    using E = TCT_FileSharing;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::ReadOnlyRecommended, &E::ReadOnlyRecommended, E::aReadOnlyRecommended),
        Attr(&M::UserName,            &E::UserName,            E::aUserName),
        Attr(&M::ReservationPassword, &E::ReservationPassword, E::aReservationPassword),
    };
    // clang-format on
    return rows;
}

// The three names in a row have to agree. A row that pairs a field with the wrong partner of the
// same type can still compile, and would then carry the value to another attribute in both
// directions. The theme version is the one row here that gives a write mode of its own; the rest
// leave it to Attr.
const auto& WorkbookPrAttrs() {
    using M = TXc12WorkbookPr;
    using E = TCT_WorkbookPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Date1904,                   &E::Date1904,                   E::aDate1904),
        Attr(&M::ShowObjects,                &E::ShowObjects,                E::aShowObjects),
        Attr(&M::ShowBorderUnselectedTables, &E::ShowBorderUnselectedTables, E::aShowBorderUnselectedTables),
        Attr(&M::FilterPrivacy,              &E::FilterPrivacy,              E::aFilterPrivacy),
        Attr(&M::PromptedSolutions,          &E::PromptedSolutions,          E::aPromptedSolutions),
        Attr(&M::ShowInkAnnotation,          &E::ShowInkAnnotation,          E::aShowInkAnnotation),
        Attr(&M::BackupFile,                 &E::BackupFile,                 E::aBackupFile),
        Attr(&M::SaveExternalLinkValues,     &E::SaveExternalLinkValues,     E::aSaveExternalLinkValues),
        Attr(&M::UpdateLinks,                &E::UpdateLinks,                E::aUpdateLinks),
        Attr(&M::CodeName,                   &E::CodeName,                   E::aCodeName),
        Attr(&M::HidePivotFieldList,         &E::HidePivotFieldList,         E::aHidePivotFieldList),
        Attr(&M::ShowPivotChartFilter,       &E::ShowPivotChartFilter,       E::aShowPivotChartFilter),
        Attr(&M::AllowRefreshQuery,          &E::AllowRefreshQuery,          E::aAllowRefreshQuery),
        Attr(&M::PublishItems,               &E::PublishItems,               E::aPublishItems),
        Attr(&M::CheckCompatibility,         &E::CheckCompatibility,         E::aCheckCompatibility),
        Attr(&M::AutoCompressPictures,       &E::AutoCompressPictures,       E::aAutoCompressPictures),
        Attr(&M::RefreshAllConnections,      &E::RefreshAllConnections,      E::aRefreshAllConnections),
        Attr(&M::DefaultThemeVersion,        &E::DefaultThemeVersion,        E::aDefaultThemeVersion, TWrite::Given),
    };
    // clang-format on
    return rows;
}

// An attribute without a row here does not reach the model, and Write does not set it either. To
// carry a further protection attribute, give the model a field and add one row; Read and Write
// need no change.
const auto& WorkbookProtectionAttrs() {
    using M = TXc12WorkbookProtection;
    using E = TCT_WorkbookProtection;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::WorkbookPassword,  &E::WorkbookPassword,  E::aWorkbookPassword),
        Attr(&M::RevisionsPassword, &E::RevisionsPassword, E::aRevisionsPassword),
        Attr(&M::LockStructure,     &E::LockStructure,     E::aLockStructure),
        Attr(&M::LockWindows,       &E::LockWindows,       E::aLockWindows),
        Attr(&M::LockRevision,      &E::LockRevision,      E::aLockRevision),
    };
    // clang-format on
    return rows;
}

// The first sheet and the active tab are apart: they are kept to the sheets written.
const auto& BookViewAttrs() {
    using M = TXc12BookView;
    using E = TCT_BookView;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Visibility,             &E::Visibility,             E::aVisibility),
        Attr(&M::Minimized,              &E::Minimized,              E::aMinimized),
        Attr(&M::ShowHorizontalScroll,   &E::ShowHorizontalScroll,   E::aShowHorizontalScroll),
        Attr(&M::ShowVerticalScroll,     &E::ShowVerticalScroll,     E::aShowVerticalScroll),
        Attr(&M::ShowSheetTabs,          &E::ShowSheetTabs,          E::aShowSheetTabs),
        Attr(&M::XWindow,                &E::XWindow,                E::aXWindow, TWrite::Always),
        Attr(&M::YWindow,                &E::YWindow,                E::aYWindow, TWrite::Always),
        Attr(&M::WindowWidth,            &E::WindowWidth,            E::aWindowWidth),
        Attr(&M::WindowHeight,           &E::WindowHeight,           E::aWindowHeight),
        Attr(&M::TabRatio,               &E::TabRatio,               E::aTabRatio),
        Attr(&M::AutoFilterDateGrouping, &E::AutoFilterDateGrouping, E::aAutoFilterDateGrouping),
    };
    // clang-format on
    return rows;
}

// A file that gives no calculation id keeps the model's.
const auto& CalcPrAttrs() {
    using M = TXc12CalcPr;
    using E = TCT_CalcPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::CalcId,                &E::CalcId,                E::aCalcId, TWrite::Given),
        Attr(&M::CalcMode,              &E::CalcMode,              E::aCalcMode),
        Attr(&M::FullCalcOnLoad,        &E::FullCalcOnLoad,        E::aFullCalcOnLoad),
        Attr(&M::RefMode,               &E::RefMode,               E::aRefMode),
        Attr(&M::Iterate,               &E::Iterate,               E::aIterate),
        Attr(&M::IterateCount,          &E::IterateCount,          E::aIterateCount),
        Attr(&M::IterateDelta,          &E::IterateDelta,          E::aIterateDelta),
        Attr(&M::FullPrecision,         &E::FullPrecision,         E::aFullPrecision),
        Attr(&M::CalcCompleted,         &E::CalcCompleted,         E::aCalcCompleted),
        Attr(&M::CalcOnSave,            &E::CalcOnSave,            E::aCalcOnSave),
        Attr(&M::ConcurrentCalc,        &E::ConcurrentCalc,        E::aConcurrentCalc),
        Attr(&M::ConcurrentManualCount, &E::ConcurrentManualCount, E::aConcurrentManualCount),
        Attr(&M::ForceFullCalc,         &E::ForceFullCalc,         E::aForceFullCalc),
    };
    // clang-format on
    return rows;
}

// Name, guid and active sheet id are marked to be written whatever their value, so a sheet id of 0
// is not left out as a default. Unlike the tabs of a book view, the active sheet is an ordinary
// row: it is an id and not a position, so it is copied as it is and not clamped to the number of
// sheets.
const auto& CustomWorkbookViewAttrs() {
    using M = TXc12CustomWorkbookView;
    using E = TCT_CustomWorkbookView;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Name,                 &E::Name,                 E::aName, TWrite::Always),
        Attr(&M::Guid,                 &E::Guid,                 E::aGuid, TWrite::Always),
        Attr(&M::AutoUpdate,           &E::AutoUpdate,           E::aAutoUpdate),
        Attr(&M::MergeInterval,        &E::MergeInterval,        E::aMergeInterval),
        Attr(&M::ChangesSavedWin,      &E::ChangesSavedWin,      E::aChangesSavedWin),
        Attr(&M::OnlySync,             &E::OnlySync,             E::aOnlySync),
        Attr(&M::PersonalView,         &E::PersonalView,         E::aPersonalView),
        Attr(&M::IncludePrintSettings, &E::IncludePrintSettings, E::aIncludePrintSettings),
        Attr(&M::IncludeHiddenRowCol,  &E::IncludeHiddenRowCol,  E::aIncludeHiddenRowCol),
        Attr(&M::Maximized,            &E::Maximized,            E::aMaximized),
        Attr(&M::Minimized,            &E::Minimized,            E::aMinimized),
        Attr(&M::ShowHorizontalScroll, &E::ShowHorizontalScroll, E::aShowHorizontalScroll),
        Attr(&M::ShowVerticalScroll,   &E::ShowVerticalScroll,   E::aShowVerticalScroll),
        Attr(&M::ShowSheetTabs,        &E::ShowSheetTabs,        E::aShowSheetTabs),
        Attr(&M::XWindow,              &E::XWindow,              E::aXWindow),
        Attr(&M::YWindow,              &E::YWindow,              E::aYWindow),
        Attr(&M::WindowWidth,          &E::WindowWidth,          E::aWindowWidth),
        Attr(&M::WindowHeight,         &E::WindowHeight,         E::aWindowHeight),
        Attr(&M::TabRatio,             &E::TabRatio,             E::aTabRatio),
        Attr(&M::ActiveSheetId,        &E::ActiveSheetId,        E::aActiveSheetId, TWrite::Always),
        Attr(&M::ShowFormulaBar,       &E::ShowFormulaBar,       E::aShowFormulaBar),
        Attr(&M::ShowStatusbar,        &E::ShowStatusbar,        E::aShowStatusbar),
        Attr(&M::ShowComments,         &E::ShowComments,         E::aShowComments),
        Attr(&M::ShowObjects,          &E::ShowObjects,          E::aShowObjects),
    };
    // clang-format on
    return rows;
}

// The model's RelId pairs with the element's R_id, the one row here whose two sides are named
// differently. The relation id is copied unchanged, so it finds its cache only while the relations
// of the workbook part keep the same ids. Both values are written in every case, since a cache
// entry without either would lead nowhere.
const auto& PivotCacheAttrs() {
    using M = TXc12PivotCache;
    using E = TCT_PivotCache;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::CacheId, &E::CacheId, E::aCacheId, TWrite::Always),
        Attr(&M::RelId,   &E::R_id,    E::aR_id,    TWrite::Always),
    };
    // clang-format on
    return rows;
}

// One settings record for the whole workbook, loaded through LoadPresent. The smart tag types are
// a list of their own and use the table that follows.
const auto& SmartTagPrAttrs() {
    using M = TXc12SmartTagPr;
    using E = TCT_SmartTagPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Embed, &E::Embed, E::aEmbed),
        Attr(&M::Show,  &E::Show,  E::aShow),
    };
    // clang-format on
    return rows;
}

// LoadList and StoreList are given these rows for the whole list, so a row here affects every
// smart tag type and not a single record.
const auto& SmartTagTypeAttrs() {
    using M = TXc12SmartTagType;
    using E = TCT_SmartTagType;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::NamespaceUri, &E::NamespaceUri, E::aNamespaceUri),
        Attr(&M::Name,         &E::Name,         E::aName),
        Attr(&M::Url,          &E::Url,          E::aUrl),
    };
    // clang-format on
    return rows;
}

// Settings that hold once for the workbook. The single published items are not here: they form a
// list with its own table, WebPublishObjectAttrs, and the two are read and written separately.
const auto& WebPublishingAttrs() {
    using M = TXc12WebPublishing;
    using E = TCT_WebPublishing;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Css,              &E::Css,              E::aCss),
        Attr(&M::Thicket,          &E::Thicket,          E::aThicket),
        Attr(&M::LongFileNames,    &E::LongFileNames,    E::aLongFileNames),
        Attr(&M::Vml,              &E::Vml,              E::aVml),
        Attr(&M::AllowPng,         &E::AllowPng,         E::aAllowPng),
        Attr(&M::TargetScreenSize, &E::TargetScreenSize, E::aTargetScreenSize),
        Attr(&M::Dpi,              &E::Dpi,              E::aDpi),
        Attr(&M::CodePage,         &E::CodePage,         E::aCodePage),
    };
    // clang-format on
    return rows;
}

// WriteLists depends on this table in two ways: it asks whether all these rows are at their
// defaults, and if so it marks aAutoRecover. If the auto recover row is ever removed, that mark
// has to move to another attribute of the element.
const auto& FileRecoveryPrAttrs() {
    using M = TXc12FileRecoveryPr;
    using E = TCT_FileRecoveryPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::AutoRecover,     &E::AutoRecover,     E::aAutoRecover),
        Attr(&M::CrashSave,       &E::CrashSave,       E::aCrashSave),
        Attr(&M::DataExtractLoad, &E::DataExtractLoad, E::aDataExtractLoad),
        Attr(&M::RepairLoad,      &E::RepairLoad,      E::aRepairLoad),
    };
    // clang-format on
    return rows;
}

// Id, div id and destination file are written even when they equal their defaults, so an object
// with id 0 still shows its id. Source object, title and the republish flag carry no such mark.
const auto& WebPublishObjectAttrs() {
    using M = TXc12WebPublishObject;
    using E = TCT_WebPublishObject;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Id,              &E::Id,              E::aId,              TWrite::Always),
        Attr(&M::DivId,           &E::DivId,           E::aDivId,           TWrite::Always),
        Attr(&M::SourceObject,    &E::SourceObject,    E::aSourceObject),
        Attr(&M::DestinationFile, &E::DestinationFile, E::aDestinationFile, TWrite::Always),
        Attr(&M::Title,           &E::Title,           E::aTitle),
        Attr(&M::AutoRepublish,   &E::AutoRepublish,   E::aAutoRepublish),
    };
    // clang-format on
    return rows;
}

// A single record: into the model when the file has it.
template <class Table, class E, class M>
void LoadPresent(const Table& table, const TXPGChild<E>& e, M& m) {
    // An absent element leaves the model record exactly as it was; nothing is set back to a
    // default. The test also has to come before the dereference on the next line.
    if (Present(e))
        LoadAttributes(table, *e, m);
}

// Read calls this only when the element holds at least one view. The reset comes before the first
// Add, and the views are then added in file order, so the tab order of windows is that of the
// file.
void ReadBookViews(const TCT_BookViews& e, TXc12BookViews& views) {
    views.Reset(false);
    for (int i = 0; i < e.WorkbookView->Count(); ++i) {
        const TCT_BookView& f = *e.WorkbookView->GetItems(i);
        TXc12BookView& m = *views.Add();
        LoadAttributes(BookViewAttrs(), f, m);
        // Both indexes are unsigned in the element and signed in the model. They are not compared
        // with the number of sheets here; that happens in WriteBookViews, where the count is
        // known.
        m.FirstSheet = Signed(f.FirstSheet);
        m.ActiveTab = Signed(f.ActiveTab);
    }
}

// A view's tabs outside the sheets written would make the file unreadable.
void WriteBookViews(const TXc12BookViews& views, int sheetCount, TCT_BookViews& e) {
    // The highest valid tab index: 2 for three sheets. With no sheets the subtraction gives -1,
    // and std::clamp must not get an upper bound below its lower one, so the result is held at 0.
    const int lastSheet = std::max(0, sheetCount - 1);
    for (int i = 0; i < views.Count(); ++i) {
        const TXc12BookView& m = *views.GetItems(i);
        TCT_BookView& f = *e.WorkbookView->Add();
        StoreAttributes(BookViewAttrs(), m, f);
        // These two have no row in the table because they depend on the sheet count. With three
        // sheets an active tab of 5 is written as 2, and a first sheet of -1 as 0. The clamp comes
        // before the cast, as a negative number would turn into a huge unsigned one.
        f.FirstSheet = uint32_t(std::clamp(m.FirstSheet, 0, lastSheet));
        f.ActiveTab = uint32_t(std::clamp(m.ActiveTab, 0, lastSheet));
    }
    // The format wants at least one view inside the book views element, so a model without any
    // still gets one, with its x position set to 0.
    if (views.Count() == 0)
        e.WorkbookView->Add()->SetXWindow(0);
}

// The lists of the workbook part, each an element holding repeated records.
void ReadLists(const TCT_Workbook& e, TXc12DataWorkbook& wb) {
    // The wrapper element is tested before its inner list is reached. Where the wrapper is absent,
    // the model's list keeps what it held; the same goes for the other wrapped lists below.
    if (Present(e.CustomWorkbookViews))
        LoadList(CustomWorkbookViewAttrs(), *e.CustomWorkbookViews->CustomWorkbookView, wb.CustomWorkbookViews);
    if (Present(e.PivotCaches))
        LoadList(PivotCacheAttrs(), *e.PivotCaches->PivotCache, wb.PivotCaches);
    if (Present(e.SmartTagTypes))
        LoadList(SmartTagTypeAttrs(), *e.SmartTagTypes->SmartTagType, wb.SmartTagTypes);
    // These records repeat directly in the workbook element, with no wrapper around them. There is
    // nothing to test for presence, and a file without any simply passes an empty list.
    LoadList(FileRecoveryPrAttrs(), *e.FileRecoveryPr, wb.FileRecoveryPrs);
    if (Present(e.WebPublishObjects))
        LoadList(WebPublishObjectAttrs(), *e.WebPublishObjects->WebPublishObject, wb.WebPublishObjects);
}

// Each list is cleared before it is filled, because the element may still hold the items it was
// read with. Without the clear, two file recovery records read and then written to the same
// element would become four.
void WriteLists(const TXc12DataWorkbook& wb, TCT_Workbook& e) {
    e.CustomWorkbookViews->CustomWorkbookView->Clear();
    StoreList(CustomWorkbookViewAttrs(), wb.CustomWorkbookViews, *e.CustomWorkbookViews->CustomWorkbookView);
    e.PivotCaches->PivotCache->Clear();
    StoreList(PivotCacheAttrs(), wb.PivotCaches, *e.PivotCaches->PivotCache);
    e.SmartTagTypes->SmartTagType->Clear();
    StoreList(SmartTagTypeAttrs(), wb.SmartTagTypes, *e.SmartTagTypes->SmartTagType);
    e.FileRecoveryPr->Clear();
    // This list is written out by hand where the others use StoreList, because each record needs a
    // check after its attributes are stored. Of two records with one wholly at its defaults, both
    // are to appear in the file, so that reading it again gives two.
    for (int i = 0; i < wb.FileRecoveryPrs.Count(); ++i) {
        const TXc12FileRecoveryPr& m = *wb.FileRecoveryPrs.GetItems(i);
        TCT_FileRecoveryPr& f = *e.FileRecoveryPr->Add();
        StoreAttributes(FileRecoveryPrAttrs(), m, f);
        // An element with every value at its default is still written.
        if (AttributesAtDefault(FileRecoveryPrAttrs(), m))
            f.MarkAttribute(TCT_FileRecoveryPr::aAutoRecover);
    }
    e.WebPublishObjects->WebPublishObject->Clear();
    StoreList(WebPublishObjectAttrs(), wb.WebPublishObjects, *e.WebPublishObjects->WebPublishObject);
    // The count, when the file gave one, follows the list.
    if (e.WebPublishObjects->Has(TCT_WebPublishObjects::aCount))
        e.WebPublishObjects->SetCount(uint32_t(wb.WebPublishObjects.Count()));
}

}  // namespace

// Each step fills its own member of the model from its own child of the element. No failure is
// reported for a missing child, so the caller has to pass a model that already holds the values
// wanted for such gaps.
void Read(const TCT_Workbook& e, TXc12DataWorkbook& wb) {
    // The file version rows name a set method of the model next to the field, where the other
    // tables name the field alone.
    LoadPresent(FileVersionAttrs(), e.FileVersion, wb.FileVersion);
    LoadPresent(FileSharingAttrs(), e.FileSharing, wb.FileSharing);
    LoadPresent(WorkbookPrAttrs(), e.WorkbookPr, wb.WorkbookPr);
    LoadPresent(WorkbookProtectionAttrs(), e.WorkbookProtection, wb.WorkbookProtection);
    // An element without a single view is treated like an absent one. Otherwise the reset in
    // ReadBookViews would run with no view to put in place of the model's own.
    if (Present(e.BookViews) && e.BookViews->WorkbookView->Count() > 0)
        ReadBookViews(*e.BookViews, wb.BookViews);
    // A group is nothing but a name in the model, so there is no table for it. The built-in count
    // is a value of its own and is not derived from the number of names.
    if (Present(e.FunctionGroups)) {
        wb.FunctionGroups.BuiltInGroupCount = Signed(e.FunctionGroups->BuiltInGroupCount);
        for (int i = 0; i < e.FunctionGroups->FunctionGroup->Count(); ++i)
            wb.FunctionGroups.Add(e.FunctionGroups->FunctionGroup->GetItems(i)->Name);
    }
    LoadPresent(CalcPrAttrs(), e.CalcPr, wb.CalcPr);
    // The element holds the area as reference text, such as A1:C5, and the model as a cell area.
    // Write turns it back into text.
    if (Present(e.OleSize))
        wb.OleSize = AreaStrToCellArea(e.OleSize->Ref);
    LoadPresent(SmartTagPrAttrs(), e.SmartTagPr, wb.SmartTagPr);
    LoadPresent(WebPublishingAttrs(), e.WebPublishing, wb.WebPublishing);
    ReadLists(e, wb);
}

// sheetCount has to be the number of sheets that go into this workbook, as it bounds the tab
// indexes of the views. Children are dereferenced without a presence test, so the code relies on
// the child handle giving an element to fill even where the file had none.
void Write(const TXc12DataWorkbook& wb, int sheetCount, TCT_Workbook& e) {
    StoreAttributes(FileVersionAttrs(), wb.FileVersion, *e.FileVersion);
    StoreAttributes(FileSharingAttrs(), wb.FileSharing, *e.FileSharing);
    StoreAttributes(WorkbookPrAttrs(), wb.WorkbookPr, *e.WorkbookPr);
    StoreAttributes(WorkbookProtectionAttrs(), wb.WorkbookProtection, *e.WorkbookProtection);
    WriteBookViews(wb.BookViews, sheetCount, *e.BookViews);
    TCT_FunctionGroups& fg = *e.FunctionGroups;
    // The element may still hold the groups it was read with, so they go before the model's names
    // are added in order.
    fg.FunctionGroup->Clear();
    fg.BuiltInGroupCount = Unsigned(wb.FunctionGroups.BuiltInGroupCount);
    for (int i = 0; i < wb.FunctionGroups.GetCount(); ++i)
        fg.FunctionGroup->Add()->SetName(wb.FunctionGroups.GetItems(i));
    StoreAttributes(CalcPrAttrs(), wb.CalcPr, *e.CalcPr);
    // An area the model could not parse stays as the file had it.
    const QString ole = CellAreaToRefStr(wb.OleSize);
    // An empty text means the model has no usable area, and it must not replace the reference in
    // the element. It follows that emptying the area in the model does not remove a reference
    // already there.
    if (!ole.isEmpty())
        e.OleSize->SetRef(ole);
    StoreAttributes(SmartTagPrAttrs(), wb.SmartTagPr, *e.SmartTagPr);
    StoreAttributes(WebPublishingAttrs(), wb.WebPublishing, *e.WebPublishing);
    WriteLists(wb, e);
}

}  // namespace XLSXWorkbookRecords
