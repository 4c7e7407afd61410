/*
 * Carries an XLSX package into the manager's workbook model in a fixed order: styles, shared
 * strings, the workbook part, the sheets, and last the images. Later steps look things up in what
 * earlier ones stored, so the order matters. The sheets are first all added to the model and then
 * read one by one, with FSheet pointing at the current one. The package reader streams a
 * worksheet's elements to callbacks, which write to that sheet or, in a direct read, hand its
 * cells to the manager's read-cell event. Formula and style-error state belongs to one worksheet
 * and is cleared before the next.
 */
#include "spreadsheet/xlsx/XLSReadXLSX.h"

#include "common/src/base/UException.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"
#include "spreadsheet/xlsx/XLSXExternalLink5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"
#include "spreadsheet/xlsx/XLSXWorkbookRecords5.h"

#include <QDateTime>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Ends the read of a sheet whose read-cell handler asked to skip the rest.
struct TSkipSheet {};

}  // namespace

TXLSReadXLSX::TXLSReadXLSX(TXc12Manager& manager)
    : FManager(manager), FPackage(std::make_unique<TXLSXPackageReader>(manager.FileData())) {}

TXLSReadXLSX::~TXLSReadXLSX() = default;

void TXLSReadXLSX::Warn(int code, const QString& text) {
    if (OnWarning)
        OnWarning(code, text);
    else
        FManager.Warning(text, code);
}

void TXLSReadXLSX::Read(const QByteArray& bytes, const QString& displayName, bool keepOpen) {
    // The package is opened inside ReadPackage, after its callbacks are set, so that a warning
    // raised while opening is already passed on.
    ReadPackage([&] { FPackage->Open(bytes, displayName); }, displayName, keepOpen);
}

void TXLSReadXLSX::Read(std::unique_ptr<QIODevice> device, const QString& displayName, bool keepOpen) {
    // The lambda moves the device out of the parameter, which works only because ReadPackage calls
    // it exactly once.
    ReadPackage([&] { FPackage->Open(std::move(device), displayName); }, displayName, keepOpen);
}

void TXLSReadXLSX::ReadPackage(const std::function<void()>& open, const QString& displayName, bool keepOpen) {
    FPackage->OnWarning = [this](const QString& text) { Warn(xrwPackage, text); };
    FPackage->OnParserWarning = [this](const QString& text) { OnPartError(text); };
    // The manager counts the share read in millionths.
    constexpr int ProgressSteps = 1000000;
    // The share done runs from 0 to 1; a share of 0.25 is reported as step 250000.
    FPackage->OnProgress = [this](double done) { FManager.Progress(int(done * ProgressSteps)); };
    // Closes the package on every way out, exceptions included. Keep is set only at the very end,
    // so a read that fails closes the package even when keepOpen was asked for.
    struct TCloser {
        TXLSXPackageReader& P;
        bool Keep = false;
        ~TCloser() {
            if (!Keep)
                P.Close();
        }
    } closer{*FPackage};
    FManager.BeginProgress(xptReadFile, ProgressSteps);
    open();

    TXLSXReadStyles styles;
    // Styles come first: cells, rows and columns check their format index against the style sheet,
    // and the runs of rich shared strings look up their fonts there.
    if (FPackage->ReadStyles(styles))
        ReadStyles(styles);
    // Must precede the sheets, because a cell that names a shared string is checked against the
    // filled table and fails the read when the entry is missing.
    ReadSharedStrings();
    TXLSXReadWorkbook wb;
    ReadWorkbook(wb, displayName);
    ReadSheets(wb, displayName);
    // The drawings' images, each read once, make the workbook's image list.
    TXc12GraphicImages& images = FManager.GraphicManager().Images();
    FPackage->ForEachImage([&images](const QString& name, const QString& type, const QByteArray& data) {
        TXc12GraphicImage* image = images.Add();
        image->Name = name;
        image->ContentType = type;
        image->Data = data;
    });
    FPackage->CollectSavedParts();
    FManager.EndProgress();
    // The callback is dropped once the progress has ended, so that a later ReadSheetCells on the
    // open package does not report to it.
    FPackage->OnProgress = nullptr;
    closer.Keep = keepOpen;
}

void TXLSReadXLSX::ReadSheetCells(int sheetIndex) {
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    FSheet = nullptr;
    // Looks the sheet up by its Index field, not by its position in the list; the loop ends as
    // soon as FSheet is set.
    for (int i = 0; i < sheets.Count() && !FSheet; ++i)
        if (sheets.GetItems(i)->Index == sheetIndex)
            FSheet = sheets.GetItems(i);
    // An unknown index, a chart sheet or a dialog sheet has no cells to hand over and is passed by
    // silently.
    if (!FSheet || FSheet->IsChartsheet || FSheet->IsDialogsheet) {
        FSheet = nullptr;
        return;
    }
    // Clears FSheet also when the read throws, so that no pointer to the sheet outlives this call.
    struct TReset {
        TXLSReadXLSX& R;
        ~TReset() { R.FSheet = nullptr; }
    } reset{*this};
    TXLSXSheetEvents ev;
    DirectCellEvents(ev);
    // The sheet's other elements went into the model during Read; this pass wants its cells only.
    ev.CellsOnly = true;
    ReadSheetData(ev);
}

void TXLSReadXLSX::OnPartError(const QString& text) { Warn(xrwParser, text); }

void TXLSReadXLSX::ClearFormulaAreas() { FFormulaAreas.clear(); }

// Both the model read and the direct read come through here. Shared formula indexes, array areas
// and the count of bad styles have meaning within one sheet only, so they start empty; otherwise a
// dependent could pick up a master of the previous sheet.
void TXLSReadXLSX::ReadSheetData(TXLSXSheetEvents& ev, const std::function<void()>& then) {
    FSharedFormulas.Clear();
    ClearFormulaAreas();
    FBadStyles = 0;
    try {
        FPackage->ReadWorksheet(FSheet->RelId, ev);
        if (then)
            then();
    } catch (const TSkipSheet&) {
        // The handler's request is spent: the flag is lowered so that it does not end the next
        // sheet too. The style warning is left out as well, since the sheet was not read to its
        // end.
        FManager.EventCell().SkipSheet = false;
        return;
    } catch (const EAbort&) {
        // Caught ahead of Exception so that an abort travels on unchanged, not wrapped in a new
        // Exception with the sheet's name.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Sheet \"%1\": %2").arg(FSheet->Name, e.Message()));
    }
    WarnBadStyles();
}

// One warning per sheet with the number of misses, instead of one for each: CellXF counts them
// while the sheet is read.
void TXLSReadXLSX::WarnBadStyles() {
    if (FBadStyles > 0)
        Warn(xrwStyleIndex,
             QStringLiteral("Sheet \"%1\": %2 cells name a cell format that does not exist; the default format is used")
                 .arg(FSheet->Name)
                 .arg(FBadStyles));
}

void TXLSReadXLSX::DirectCellEvents(TXLSXSheetEvents& ev) {
    TXLSEventCell& event = FManager.EventCell();
    // The skip flag is tested after each cell, whether or not the cell reached the handler.
    // Throwing is the way out of the package reader's loop; ReadSheetData catches the TSkipSheet.
    ev.OnCell = [this, &event](const TXLSXReadCell& c) {
        ReadCellEvent(c);
        if (event.SkipSheet)
            throw TSkipSheet();
    };
    ev.OnFirstCell = [&event](const TXLSXReadArea& a) {
        event.DeclaredLastRow = a.Row2;
        event.DeclaredLastCol = a.Col2;
    };
    ev.OnRow = SkipElement<TXLSXReadRow>;
    ev.OnCol = SkipElement<TXLSXReadCol>;
    event.SheetIndex = FSheet->Index;
    event.SheetName = FSheet->Name;
    // -1 stands for an undeclared size until OnFirstCell brings the sheet's area, so the previous
    // sheet's values can not be mistaken for this one's.
    event.DeclaredLastRow = event.DeclaredLastCol = -1;
    event.SkipSheet = false;
}

void TXLSReadXLSX::ReadWorkbook(TXLSXReadWorkbook& wb, const QString& displayName) {
    // Set before the workbook part is read, because the records are handed over during that call.
    // What is assigned below comes after it and so overrides the same fields.
    wb.OnRecords = [this](const TCT_Workbook& e) { XLSXWorkbookRecords::Read(e, FManager.Workbook()); };
    FPackage->ReadWorkbook(wb);
    FManager.Workbook().WorkbookPr.Date1904 = wb.Date1904;
    FManager.Workbook().Kept = wb.Kept;
    FManager.DocProps().Load(wb.CoreProperties);
    ReadConnections(wb);
    FManager.Workbook().PivotCacheDefinitions = wb.PivotCaches;
    for (const TXLSXReadWorkbook::TExternalLink& x : wb.ExternalLinks)
        ReadExternalLink(x, displayName);
}

void TXLSReadXLSX::ReadConnections(const TXLSXReadWorkbook& wb) {
    if (!wb.Connections.isEmpty())
        FManager.Workbook().Connections.LoadFromBytes(wb.Connections);
}

void TXLSReadXLSX::ReadSheets(const TXLSXReadWorkbook& wb, const QString& displayName) {
    const int count = AddSheets(wb, displayName);
    ReadDefinedNames(wb);
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    // Takes the first count entries as the sheets just added, which holds because the model is
    // empty when the read starts.
    for (int i = 0; i < count; ++i) {
        FSheet = sheets.GetItems(i);
        FPackage->AddSheetId(FSheet->RelId);
        if (FSheet->IsChartsheet || FSheet->IsDialogsheet)
            ReadChartsheet();
        else
            ReadWorksheet();
    }
    // The links are made once every sheet has been read, when all pivot tables are in place.
    FSheet = nullptr;
    // Each pivot table refers to the cache its cacheId names.
    if (const auto& caches = FManager.Workbook().PivotCacheDefinitions)
        for (int i = 0; i < sheets.Count(); ++i)
            sheets.GetItems(i)->PivotTables().LinkCaches(*caches);
}

void TXLSReadXLSX::ReadExternalLink(const TXLSXReadWorkbook::TExternalLink& x, const QString& displayName) {
    // The entry is added before the part is parsed, so a link that fails still takes its position
    // and the links after it keep their numbers.
    TXc12ExternalLink& link = *FManager.XLinks().Add();
    link.RelId = x.RelId;
    auto doc = std::make_shared<TXPGDocXLink>();
    try {
        doc->LoadFromBytes(x.Data);
        // A part without a root element is turned into an exception here, so that it takes the
        // same path as one that can not be parsed.
        if (!doc->Root())
            throw Exception(QStringLiteral("the part is empty"));
    } catch (const Exception& e) {
        // Kept as read, in its place, for the formulas that name it by position.
        Warn(xrwPackage, QStringLiteral("The external link %1 of \"%2\" can not be read and is kept as it is: %3")
                             .arg(x.RelId, displayName, e.Message()));
        auto raw = std::make_shared<TXLSXKeptRawXLink>();
        raw->Data = x.Data;
        for (const TXLSXReadWorkbook::TRel& r : x.Targets)
            raw->Rels.push_back({r.Id, r.Type, r.Target, r.External});
        link.Kept = std::move(raw);
        return;
    }
    // Gives a relationship's target with its percent escapes decoded, "My%20Book.xlsx" as "My
    // Book.xlsx", or an empty string for an unknown id.
    auto target = [&x](const QString& id) {
        for (const TXLSXReadWorkbook::TRel& r : x.Targets)
            if (r.Id == id)
                return QUrl::fromPercentEncoding(r.Target.toUtf8());
        return QString();
    };
    doc->CopyTo(link, target, [this](const QString& text) { Warn(xrwPackage, text); });
    // The link's own path is found by its relationship id, after CopyTo has filled the link. Its
    // target is stored as the file writes it, with the escapes left in.
    for (const TXLSXReadWorkbook::TRel& r : x.Targets)
        if (r.Id == link.PathRelId) {
            link.PathRelType = r.Type;
            link.PathTarget = r.Target;
        }
    link.Kept = std::move(doc);
}

// Each sheet goes into two lists, the worksheets with their content and the workbook's sheet
// records, tied together by name and RelId. A skipped sheet enters neither, so the two stay in
// step. The manager is given the file's sheetId less one: sheetId 3 is passed as 2.
int TXLSReadXLSX::AddSheets(const TXLSXReadWorkbook& wb, const QString& displayName) {
    int count = 0;
    for (const TXLSXReadSheet& e : wb.Sheets) {
        if (e.Kind == TXLSXReadSheet::skOther) {
            Warn(xrwSkippedSheet,
                 QStringLiteral("The sheet \"%1\" of \"%2\" is neither a worksheet nor a chart sheet and is skipped")
                     .arg(e.Name, displayName));
            continue;
        }
        TXc12DataWorksheet* ws = FManager.Worksheets().Add(e.SheetId - 1);
        ws->Name = e.Name;
        ws->RelId = e.RelId;
        ws->IsChartsheet = e.Kind == TXLSXReadSheet::skChartsheet;
        ws->IsDialogsheet = e.Kind == TXLSXReadSheet::skDialogsheet;
        TXc12Sheet* ms = FManager.Workbook().Sheets.Add();
        ms->Name = e.Name;
        ms->SheetId = e.SheetId;
        ms->State = uint8_t(e.State);
        ms->RelId = e.RelId;
        ++count;
    }
    return count;
}

void TXLSReadXLSX::ReadDefinedNames(const TXLSXReadWorkbook& wb) {
    for (const TXLSXReadWorkbook::TName& n : wb.Names)
        ReadDefinedName(n);
}

void TXLSReadXLSX::ReadDefinedName(const TXLSXReadWorkbook::TName& n) {
    TXc12DefinedName* d = FManager.Workbook().DefinedNames().Add(n.Name, n.LocalSheetId);
    d->SetContent(n.Content);
    d->Hidden = n.Hidden;
    d->Comment = n.Comment;
    d->CustomMenu = n.CustomMenu;
    d->Description = n.Description;
    d->Help = n.Help;
    d->StatusBar = n.StatusBar;
    d->ShortcutKey = n.ShortcutKey;
    d->Function = n.Function;
    d->VbProcedure = n.VbProcedure;
    d->Xlm = n.Xlm;
    d->PublishToServer = n.PublishToServer;
    d->WorkbookParameter = n.WorkbookParameter;
    d->FunctionGroupId = n.FunctionGroupId;
}

void TXLSReadXLSX::ReadChartsheet() {
    FSheet->Kept = FPackage->ReadSheetRoot(FSheet->RelId);
    // The cast gives null when nothing was kept or the root is of another kind; the views are then
    // left alone. A dialog sheet is kept without its views being read.
    auto* root = dynamic_cast<TXLSXKeptSheet*>(FSheet->Kept.get());
    if (FSheet->IsChartsheet && root && root->Doc)
        XLSXSheetSettings::ReadChartsheetViews(*root->Doc->GetChartsheet(), *FSheet);
    ReadSheetRootDrawing(*FSheet);
}

void TXLSReadXLSX::ReadWorksheet() {
    TXLSXSheetEvents ev;
    // In a direct read cells bypass the cell store and rows and columns are dropped, while the
    // merged cells, hyperlinks and dimension set below still reach the model.
    if (FManager.DirectRead) {
        DirectCellEvents(ev);
    } else {
        ev.OnCell = [this](const TXLSXReadCell& c) { ReadCell(c); };
        ev.OnRow = [this](const TXLSXReadRow& r) { ReadRow(r); };
        ev.OnCol = [this](const TXLSXReadCol& c) { ReadColumn(c); };
    }
    ev.OnMergedCell = [this](const TXLSXReadArea& a) { ReadMergedCell(a); };
    ev.OnHyperlink = [this](const TXLSXReadHyperlink& h) { ReadHyperlink(h); };
    ev.OnDimension = [this](const TXLSXReadArea& a) {
        FSheet->SetDimension(MakeCellArea(a.Col1, a.Row1, a.Col2, a.Row2));
    };
    // What was kept is complete only after the whole part has been streamed, so it is moved to the
    // sheet in the follow-up step. ReadSheetParts then takes its elements from there.
    ReadSheetData(ev, [&] {
        FSheet->Kept = std::move(ev.Kept);
        ReadSheetParts(*FSheet);
    });
}

void TXLSReadXLSX::ReadRow(const TXLSXReadRow& r) {
    // A row that says nothing beyond the defaults gets no record, which spares memory in sheets
    // that list every row.
    if (!r.HasStyle && r.Height <= 0 && r.Flags == 0 && r.OutlineLevel == 0)
        return;
    uint8_t* rec = FSheet->Cells().SetRow(r.Row, r.HasStyle ? CellXF(r.Style) : 0);
    TXLSRowRecord rr = ReadRowRecord(rec);
    rr.Flags = r.Flags;
    rr.OutlineLevel = uint8_t(r.OutlineLevel);
    // Heights are stored in twentieths of a point: 15 becomes 300. The cap of 8191 is about 409.55
    // points, and 0xFFFF marks a row without a height of its own, which a zero, negative or
    // non-finite height also gets.
    const double h = std::nearbyint(r.Height * 20);
    rr.Height = r.Height > 0 && std::isfinite(h) ? uint16_t(std::min(h, 8191.0)) : uint16_t(0xFFFF);
    WriteRowRecord(rec, rr);
}

void TXLSReadXLSX::ReadMergedCell(const TXLSXReadArea& a) {
    FSheet->MergedCells().AddMerged(MakeCellArea(a.Col1, a.Row1, a.Col2, a.Row2));
}

void TXLSReadXLSX::ReadColumn(const TXLSXReadCol& c) {
    // An index beyond the list becomes 0, so xf is null only when the style sheet holds no usable
    // first format.
    TXc12XF* xf = FManager.StyleSheet().XFs().GetItems(CellXF(c.Style));
    // A column record holds one use of its format, as a cell does.
    if (xf)
        FManager.StyleSheet().XFEditor().UseXF(xf);
    TXc12Column* col = FSheet->Columns().Add(xf);
    col->Min = c.First;
    col->Max = c.Last;
    col->Width = c.Width;
    col->OutlineLevel = c.OutlineLevel;
    col->Flags = c.Flags;
}

void TXLSReadXLSX::ReadHyperlink(const TXLSXReadHyperlink& h) {
    TXc12Hyperlink* link = FSheet->Hyperlinks().AddHyperlink();
    link->Assign(h.Area.Col1, h.Area.Row1, h.Area.Col2, h.Area.Row2);
    link->SetAddress(h.Address);
    // Without a relationship the address is the location: a place in
    // this workbook, written back as a location, not as a link to a file.
    if (h.RelId.isEmpty() && !h.Address.isEmpty())
        link->Type = 4;
    link->Location = h.Location;
    link->Display = h.Display;
    link->Tooltip = h.Tooltip;
    link->RelId = h.RelId;
}
