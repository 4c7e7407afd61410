// The run of a whole write: the strings collected, the sheet list, the globals,
// every sheet and kept substream, then the encryption and the container.
#include "spreadsheet/xls/BIFF_WriteII5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/model/Xc12SheetNames.h"
#include "spreadsheet/xls/BIFF_WriteIIBytes5.h"

#include <algorithm>

using namespace biffwrite;

TXLSWriteII::TXLSWriteII(TBIFF5& root, int version) : FVersion(version), FRoot(root), FManager(root.Manager()) {
    if (Biff5())
        FText = std::make_unique<TBiffByteText>(root.CodePage);
}

TXLSWriteII::THandler TXLSWriteII::Find(const THandlerEntry* begin, const THandlerEntry* end, uint16_t id) {
    for (const THandlerEntry* e = begin; e != end; ++e)
        if (e->Id == id)
            return e->Handler;
    return nullptr;
}

void TXLSWriteII::WriteStored(const TBiffRecord& r) {
    if (!r.IsPlaceholder())
        FStream.WriteRecord(r.Id, r.Body);
}

void TXLSWriteII::WriteListed(const TBiffRecord& r, THandler own, const THandlerEntry* begin,
                              const THandlerEntry* end) {
    // A record of the file whose id a placeholder also has is written as read.
    if (IsPlaceholderId(r.Id) && !r.IsPlaceholder()) {
        WriteStored(r);
        return;
    }
    const THandler handler = own ? own : Find(begin, end, r.Id);
    if (handler)
        handler(*this, r);
    else
        WriteStored(r);
}

int TXLSWriteII::FileXF(int modelXF) const {
    if (modelXF < 0 || modelXF >= int(FXFMap.size()))
        return FirstCellXF;
    return FXFMap[size_t(modelXF)];
}

// Cells made ahead: their strings come first, at the indexes their records name.
void TXLSWriteII::TakeMadeCells(int sheets) {
    if (!FMadeCells)
        return;
    FSST.Seed(std::move(FMadeCells->Strings));
    for (size_t s = 0; s < FMadeCells->Sheets.size() && s < size_t(sheets); ++s)
        if (FMadeCells->Sheets[s]) {
            FPulledSheets[s] = std::move(*FMadeCells->Sheets[s]);
            FDirectSheets[s] = true;
        }
    FMadeCells.reset();
}

void TXLSWriteII::CollectStrings() {
    FModelToFileSST.assign(size_t(FManager.SST().Count()), -1);
    const int sheets = FManager.Worksheets().Count();
    FPulledSheets.clear();
    FPulledSheets.resize(size_t(sheets));
    FDirectSheets.assign(size_t(sheets), false);
    TakeMadeCells(sheets);
    for (int s = 0; s < sheets; ++s) {
        if (FDirectSheets[size_t(s)])
            continue;
        if (FManager.IsDirectWriteSheet(s)) {
            if (Biff5())
                throw Exception(QStringLiteral("Cells written directly have no Excel 5.0/95 form"));
            FDirectSheets[size_t(s)] = true;
            PullDirectRows(*FManager.Worksheets().GetItems(s), FPulledSheets[size_t(s)]);
            continue;
        }
        CollectSheetStrings(FManager.Worksheets().GetItems(s)->Cells());
    }
}

// Texts of the shared strings are distinct already; the index by text is
// needed (and built) only once a formula's text result comes along.
void TXLSWriteII::CollectSheetStrings(TXLSCellMMU& cells) {
    cells.SetIterateRows(-1);
    while (cells.NextRow()) {
        if (cells.CurrentRow() > BiffMaxRow)
            break;
        StepProgress();
        cells.ResetColumnCursor();
        while (cells.NextInRow()) {
            if (cells.CurrentCol() > BiffMaxCol)
                continue;
            const TXLSCellItem item = cells.CurrentCell();
            const TXLSCellType t = TXLSCellMMU::GetCellType(item);
            if (t >= xctFloatFormula)
                FAnyFormula = true;
            if (t == xctString) {
                const int pos = TXLSCellMMU::GetSSTIndex(item);
                if (pos >= int(FModelToFileSST.size()))
                    FModelToFileSST.resize(size_t(pos) + 1, -1);
                if (FModelToFileSST[size_t(pos)] < 0)
                    FModelToFileSST[size_t(pos)] = AddSharedString(pos, cells.GetSSTText(item));
                else
                    FSST.Use();
            } else if (t == xctStringFormula) {
                const QString text = TXLSCellMMU::GetFormulaString(item);
                if (!text.isEmpty())
                    FSST.Add(text, true);
            }
        }
    }
}

// A shared string of the model, with its formatting runs when it has them.
int TXLSWriteII::AddSharedString(int position, const QString& text) {
    const TXLSString* entry = FManager.SST().GetItems(position);
    const int count = entry ? std::min(TXc12DataSST::GetFormatRunCount(entry), 0xFFFF) : 0;
    if (count == 0)
        return FSST.Add(text, false);
    const TXc12FontRun* runs = TXc12DataSST::GetFormatRuns(entry);
    std::vector<uint32_t> fileRuns;
    fileRuns.reserve(size_t(count));
    for (int k = 0; k < count; ++k)
        fileRuns.push_back(uint32_t(runs[k].Index & 0xFFFF) |
                           (uint32_t(THelperWriteXF::FileFont(FManager, runs[k].Font)) << 16));
    return FSST.AddRich(text, std::move(fileRuns));
}

void TXLSWriteII::PlanProgress() {
    FProgressTotal = FManager.SST().Count();
    for (int i = 0; i < FManager.Worksheets().Count(); ++i)
        FProgressTotal += 2 * std::clamp(FManager.Worksheets().GetItems(i)->Cells().LastRow() + 1, 0, BiffMaxRow + 1);
    FProgressDone = 0;
    FMadeCells = FRoot.TakeDirectCells();
    if (FMadeCells) {
        // Rows made while converting: their strings and one step a row as written.
        FProgressTotal += FMadeCells->Strings.Count();
        for (const auto& sheet : FMadeCells->Sheets)
            if (sheet)
                FProgressTotal += int(std::min<size_t>(sheet->Rows.size(), size_t(BiffMaxRow) + 1));
    }
}

// Rows made ahead are most of the stream: room for them, the shared strings
// and the container image made around the stream, which then grows in place.
void TXLSWriteII::ReserveStream() {
    qsizetype made = 0;
    for (const TBiffSheetCells& sheet : FPulledSheets)
        made += sheet.Records.size() + qsizetype(sheet.Rows.size()) * (RowRecordSize + 2) +
                qsizetype(sheet.Rows.size()) / RowsPerBlock * 8 + 8;
    if (made > 0) {
        made += FSST.Size() + 64 * 1024;
        FStream.Reserve(made + made / 64 + 16 * 512);
    }
}

// The sheet list, every sheet at its place: a chart sheet, macro sheet or
// module kept from the file goes before the first worksheet that stood after
// it (worksheets added since stand where the model has them), the rest after
// the last worksheet. The characters the format forbids in sheet names are
// replaced, as in .xlsx.
void TXLSWriteII::BuildBoundsheets() {
    FBoundsheets.Clear();
    QStringList names;
    for (int s = 0; s < FManager.Worksheets().Count(); ++s)
        names << FManager.Worksheets().GetItems(s)->Name;
    names = Xc12SafeSheetNames(names);
    const TSheetCharts& charts = FRoot.SheetCharts();
    int chart = 0;
    auto addChart = [&]() {
        const TSheetCharts::TSheetChart& c = charts.GetItems(chart);
        FBoundsheets.AddChart(chart++, c.Name, c.State, c.Type);
    };
    FFileTab.assign(size_t(names.size()), 0);
    for (int s = 0; s < names.size(); ++s) {
        while (ChartGoesBefore(chart, s))
            addChart();
        int hidden = FRoot.GetSheet(s).Hidden;
        if (hidden == hsVisible)
            hidden = ListedSheetState(FManager.Worksheets().GetItems(s)->Name);  // a workbook read from .xlsx
        FFileTab[size_t(s)] = FBoundsheets.Count();
        FBoundsheets.AddSheet(s, names[s], uint8_t(hidden), FRoot.GetSheet(s).Kind);
    }
    while (chart < charts.Count())
        addChart();
}

// The state the workbook's sheet list gives the sheet of that name: found by
// name, as sheets added, deleted or replaced since the read move the others.
// A sheet the list does not name is visible.
int TXLSWriteII::ListedSheetState(const QString& name) const {
    const TXc12Sheets& list = FManager.Workbook().Sheets;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItems(i)->Name == name)
            return list.GetItems(i)->State;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItems(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return list.GetItems(i)->State;
    return hsVisible;
}

bool TXLSWriteII::ChartGoesBefore(int chart, int sheet) {
    const TSheetCharts& charts = FRoot.SheetCharts();
    return chart < charts.Count() && charts.GetItems(chart).TabIndex < FRoot.GetSheet(sheet).TabIndex;
}

// The substreams in the order of the sheet list: each offset patched into its
// BOUNDSHEET, then the substream.
void TXLSWriteII::WriteSubstreams() {
    const int charts = FRoot.SheetCharts().Count();
    int chart = 0;
    auto writeChart = [&]() {
        FBoundsheets.GetCharts(chart)->PatchOffset(FStream);
        WriteKept(FRoot.SheetCharts().GetItems(chart++).Records);
    };
    for (int s = 0; s < FManager.Worksheets().Count(); ++s) {
        while (ChartGoesBefore(chart, s))
            writeChart();
        FBoundsheets.GetSheets(s)->PatchOffset(FStream);
        WriteSheet(s);
    }
    while (chart < charts)
        writeChart();
}

void TXLSWriteII::WriteBoundsheet() {
    if (Biff5())
        FBoundsheets.Write5(FStream, *FText);
    else
        FBoundsheets.Write(FStream);
}

int TXLSWriteII::FileTab(int sheet) const {
    return sheet >= 0 && size_t(sheet) < FFileTab.size() ? FFileTab[size_t(sheet)] : sheet;
}

QByteArray TXLSWriteII::Write() {
    FRoot.SyncSheets();
    if (FManager.Worksheets().Count() == 0)
        throw Exception(QStringLiteral("A workbook needs at least one worksheet"));
    if (Biff5() && !FRoot.Password.isEmpty())
        throw Exception(
            QStringLiteral("An Excel 5.0/95 workbook is not written with a password; save it as .xls of "
                           "Excel 97-2003 or as .xlsx"));
    PlanProgress();
    FManager.BeginProgress(xptWriteFile, FProgressTotal);
    FStream.CreateWrite(FVersion, true);
    PlanCellFormats();
    CollectStrings();
    ReserveStream();
    BuildBoundsheets();
    WriteGlobals();
    WriteSubstreams();
    FBoundsheets.Clear();
    if (!FRoot.Password.isEmpty())
        Encrypt();
    FStream.ExtraObjects().Assign(FRoot.ExtraObjects());
    if (FRoot.VBA() && FRoot.PreserveMacros)
        FStream.WriteVBA(*FRoot.VBA());
    QByteArray bytes = FStream.FlushToTarget();
    FManager.EndProgress();
    return bytes;
}

// A workbook read from a file (or the template) has the file's XFs as its
// cell formats 1 on: they are written where they stood, the style formats
// among them as style formats. Other models (nothing read, or a file
// without the 15 style formats and the default cell format first) get the
// 15 style formats, the model's default format as XF 15, the built-in
// styles' formats 16 to 20 when the built-in styles are written, then the
// model's other formats: a model format never takes a style format's place.
bool TXLSWriteII::FileXFLayout() const {
    const std::vector<uint16_t>& words = FRoot.XFTypeWords;
    if (FRoot.DefaultStyles || words.size() < 16 || FManager.StyleSheet().XFs().Count() < int(words.size()) + 1)
        return false;
    for (int i = 0; i < FirstCellXF; ++i)
        if (!(words[size_t(i)] & 4))
            return false;
    return !(words[FirstCellXF] & 4);
}

// A cell, row or column given a style format of the file (a format found
// equal to the one it asked for) gets a cell format of that style after the
// others: a cell never names a style format.
void TXLSWriteII::PlanCellFormats() {
    FFileXFs = FileXFLayout();
    const int builtIn = !FFileXFs && FRoot.DefaultStyles ? 5 : 0;
    const int xfCount = FManager.StyleSheet().XFs().Count();
    FXFMap.resize(size_t(xfCount));
    FStyleCells.clear();
    const std::vector<uint16_t>& words = FRoot.XFTypeWords;
    for (int i = 0; i < xfCount; ++i) {
        if (!FFileXFs) {
            FXFMap[size_t(i)] = i == 0 ? FirstCellXF : FirstCellXF + builtIn + i;
        } else if (i >= 1 && size_t(i - 1) < words.size() && (words[size_t(i - 1)] & 4) &&
                   FManager.StyleSheet().XFs().GetItems(i)) {
            FXFMap[size_t(i)] = xfCount - 1 + int(FStyleCells.size());
            FStyleCells.push_back(i);
        } else {
            FXFMap[size_t(i)] = ModelXFToBIFF(i);
        }
    }
}

void TXLSWriteII::WriteCellFormats(THelperWriteXF& xfWriter) {
    const int count = FManager.StyleSheet().XFs().Count();
    if (FFileXFs) {
        xfWriter.WriteXFs(1, count, &FRoot.XFTypeWords);
        for (const int style : FStyleCells)
            xfWriter.Write(FManager.StyleSheet().XFs().GetItems(style), false, ModelXFToBIFF(style));
    } else {
        xfWriter.WriteStyleXFs();
        xfWriter.WriteXFs(0, 1);
        if (FRoot.DefaultStyles)
            xfWriter.WriteBuiltInStyleXFs();
        xfWriter.WriteXFs(1, count);
    }
    WriteStyles(xfWriter);
}

void TXLSWriteII::Encrypt() {
    QByteArray filePass;
    Put16(filePass, 1);
    Put16(filePass, 1);
    Put16(filePass, 1);
    FStream.MakeFilePass(filePass, FRoot.Password);
    // FILEPASS follows the globals BOF (4 + its body).
    const qint64 at = 4 + 16 + 4;
    FStream.Patch(at, filePass.constData(), TXLSCrypt::FilePassSize);
    FStream.EncryptStream();
}

// One more row or string done; the manager hears of it every 1024.
void TXLSWriteII::StepProgress() {
    if ((++FProgressDone & 1023) == 0)
        FRoot.OnProgress(std::min(FProgressDone, FProgressTotal));
}

void TXLSWriteII::Warn(const QString& message) {
    if (FRoot.OnWarning)
        FRoot.OnWarning(message);
}
