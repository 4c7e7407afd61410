/*
 * Builds, empties, stamps and frees the parts of a workbook model, and steps one event cell
 * through a sheet when cells pass by callback. CreateData has to run before ClearData, AfterRead
 * or BeforeWrite, which use the parts unchecked; SetVersion works before or after it. In direct
 * writing, Reset puts the event cell before its range, DoWriteCellEvent moves it on and calls
 * OnWriteCell, and SyncEventCellPosition refuses a position not past the last accepted one. The
 * paper functions turn locale or page measures into paper size codes.
 */
#include "spreadsheet/model/Xc12Manager.h"

#include "spreadsheet/package/XLSErrorSink.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12FileData5.h"

#include <cmath>
#include <langinfo.h>
#include <locale.h>

// ---- event cell

void TXLSEventCell::Reset() {
    // One column before the range, since DoWriteCellEvent steps Col before it calls the handler.
    // The written position of -1, -1 lets SyncEventCellPosition accept a first cell anywhere from
    // row 0 on.
    Col = FirstCol - 1;
    Row = FirstRow;
    WrittenCol = -1;
    WrittenRow = -1;
    Clear();
}

// Keeps the position and the old value fields, so a value getter means something only when
// GetCellType names its type.
void TXLSEventCell::Clear() {
    FCellType = xctNone;
    FFormula.clear();
    FIsFormula = false;
    Style = nullptr;
}

void TXLSEventCell::SetRefText(const QString& text) {
    // Parsed into locals, so a bad reference throws with Col and Row unchanged.
    int c = 0, r = 0;
    if (!RefStrToColRow(text, c, r))
        RaiseXc12(QStringLiteral("Invalid cell reference \"%1\"").arg(text));
    Col = c;
    Row = r;
}

// The type depends on FIsFormula at the time of the call, so for a formula cell SetFormula comes
// first and the setter of its result second.
void TXLSEventCell::SetBoolean(bool v) {
    FBoolean = v;
    FCellType = FIsFormula ? xctBooleanFormula : xctBoolean;
}

void TXLSEventCell::SetError(int v) {
    FError = v;
    FCellType = FIsFormula ? xctErrorFormula : xctError;
}

void TXLSEventCell::SetFloat(double v) {
    FFloat = v;
    FCellType = FIsFormula ? xctFloatFormula : xctFloat;
}

void TXLSEventCell::SetString(const QString& v) {
    FString = v;
    FCellType = FIsFormula ? xctStringFormula : xctString;
}

void TXLSEventCell::SetFormula(const QString& text) {
    FFormula = text;
    FIsFormula = true;
}

// ---- paper size

int Xc12PaperSizeFromCode(const QString& code) {
    if (code.isEmpty())
        return 0;
    switch (code.at(0).unicode()) {
    case u'1': return 1;
    case u'5': return 5;
    case u'8': return 8;
    default: return 9;
    }
}

namespace {

// A paper size code of the page setup with its width and height as the file
// format gives them: in millimetres, or in inches (Inch set).
struct TPaperMeasures {
    int Code;
    double Width, Height;
    bool Inch;
};

// clang-format off
const TPaperMeasures PaperMeasures[] = {
    {1, 8.5, 11, true},       {2, 8.5, 11, true},        {3, 11, 17, true},          {4, 17, 11, true},
    {5, 8.5, 14, true},       {6, 5.5, 8.5, true},       {7, 7.25, 10.5, true},      {8, 297, 420, false},
    {9, 210, 297, false},     {10, 210, 297, false},     {11, 148, 210, false},      {12, 250, 353, false},
    {13, 176, 250, false},    {14, 8.5, 13, true},       {15, 215, 275, false},      {16, 10, 14, true},
    {17, 11, 17, true},       {18, 8.5, 11, true},       {19, 3.875, 8.875, true},   {20, 4.125, 9.5, true},
    {21, 4.5, 10.375, true},  {22, 4.75, 11, true},      {23, 5, 11.5, true},        {24, 17, 22, true},
    {25, 22, 34, true},       {26, 34, 44, true},        {27, 110, 220, false},      {28, 162, 229, false},
    {29, 324, 458, false},    {30, 229, 324, false},     {31, 114, 162, false},      {32, 114, 229, false},
    {33, 250, 353, false},    {34, 176, 250, false},     {35, 176, 125, false},      {36, 110, 230, false},
    {37, 3.875, 7.5, true},   {38, 3.625, 6.5, true},    {39, 14.875, 11, true},     {40, 8.5, 12, true},
    {41, 8.5, 13, true},      {42, 250, 353, false},     {43, 200, 148, false},      {44, 9, 11, true},
    {45, 10, 11, true},       {46, 15, 11, true},        {47, 220, 220, false},      {50, 9.275, 12, true},
    {51, 9.275, 15, true},    {52, 11.69, 18, true},     {53, 236, 322, false},      {54, 8.275, 11, true},
    {55, 210, 297, false},    {56, 9.275, 12, true},     {57, 227, 356, false},      {58, 305, 487, false},
    {59, 8.5, 12.69, true},   {60, 210, 330, false},     {61, 148, 210, false},      {62, 182, 257, false},
    {63, 322, 445, false},    {64, 174, 235, false},     {65, 201, 276, false},      {66, 420, 594, false},
    {67, 297, 420, false},    {68, 322, 445, false},
};
// clang-format on

// A paper measure in centimetres; false when it is no universal measure.
bool PaperMeasureCm(const QString& text, double& cm) {
    int64_t emu = 0;
    if (!UniversalMeasureToEmu(text.trimmed(), emu))
        return false;
    cm = EmuToCm(emu);
    return true;
}

}  // namespace

int Xc12PaperSizeFromMeasures(const QString& height, const QString& width) {
    double h = 0, w = 0;
    if (!PaperMeasureCm(height, h) || !PaperMeasureCm(width, w))
        return 0;
    // Half a millimetre, and what the decimal conversions leave over.
    constexpr double Tolerance = 0.05 + 1e-9;
    // The first match wins, so table order decides between equal sizes: 297mm high and 210mm wide
    // gives 9, not 10 or 55. The sides are not swapped: 11in high and 17in wide is 4, the reverse
    // is 3.
    for (const TPaperMeasures& p : PaperMeasures) {
        const double perUnit = p.Inch ? 2.54 : 0.1;
        if (std::fabs(p.Width * perUnit - w) <= Tolerance && std::fabs(p.Height * perUnit - h) <= Tolerance)
            return p.Code;
    }
    return 0;
}

QString Xc12LocalePaperCode() {
    // The locale's paper (LC_PAPER, or LC_ALL/LANG) through a locale object of
    // its own: the process locale stays as it is.
    locale_t loc = newlocale(LC_PAPER_MASK, "", locale_t(nullptr));
    if (loc == locale_t(nullptr))
        return QString();
    // glibc returns these two items as integers stored in the pointer itself, so it is converted
    // and must not be dereferenced.
    const auto height = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
    const auto width = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, loc)));
    freelocale(loc);
    if (height <= 0 || width <= 0)
        return QString();
    // Millimetres to the paper codes of the platform the workbooks come from.
    struct TPaper {
        int Height, Width;
        const char* Code;
    };
    static const TPaper papers[] = {{279, 216, "1"}, {356, 216, "5"}, {420, 297, "8"}, {297, 210, "9"}};
    for (const TPaper& p : papers)
        if (p.Height == height && p.Width == width)
            return QString::fromLatin1(p.Code);
    // Differs from the empty string above: Xc12PaperSizeFromCode turns this into 9, but no code at
    // all into 0.
    return QStringLiteral("0");
}

namespace {

// The process's locale does not change under a running conversion: its paper
// size is worked out once.
int LocalePaperSize() {
    static const int size = Xc12PaperSizeFromCode(Xc12LocalePaperCode());
    return size;
}

}  // namespace

// ---- manager

TXc12Manager::TXc12Manager(TXc12ClassFactory& factory, QChar decimalSeparator, QChar listSeparator, int paperSize,
                           TXLSErrorManager* errorManager)
    : ArrayColSeparator(decimalSeparator == u',' ? u'\\' : u','), ListSeparator(listSeparator),
      DefaultPaperSize(paperSize >= 0 ? paperSize : LocalePaperSize()), FFactory(factory), FErrorManager(errorManager) {
}

void TXc12Manager::Warning(const QString& argument, int code) {
    if (FErrorManager)
        XLSErrorManagerWarning(*FErrorManager, argument, code);
}

// The order is spelled out because implicit destruction runs in reverse order of declaration and
// would free the links, graphics and document properties while the sheets still exist.
TXc12Manager::~TXc12Manager() {
    // Sheets hold cell stores over the strings and styles: free them first.
    FWorksheets.reset();
    FWorkbook.reset();
    FSST.reset();
    FXLinks.reset();
    FStyleSheet.reset();
    FGraphicManager.reset();
    FDocProps.reset();
    FFileData.reset();
}

// The shared strings are constructed from the style sheet, and the worksheets from both, so those
// two have to exist first.
void TXc12Manager::CreateData() {
    FFileData = std::make_unique<TXc12FileData>();
    FStyleSheet = std::make_unique<TXc12DataStyleSheet>();
    FSST = std::make_unique<TXc12DataSST>(*FStyleSheet);
    FWorkbook = std::make_unique<TXc12DataWorkbook>(FFactory);
    FWorksheets = std::make_unique<TXc12DataWorksheets>(FFactory, *FSST, *FStyleSheet);
    // Covers a SetVersion made before the string table existed, which could only store the
    // version.
    FSST->SetBiffMode(FVersion < xvExcel2007);
    FXLinks = std::make_unique<TXc12DataXLinks>();
    FGraphicManager = std::make_unique<TXc12GraphicManager>(FErrorManager);
    FDocProps = std::make_unique<TXc12DocProps>();
}

void TXc12Manager::Clear(int sheetCount) { ClearData(sheetCount, false); }

void TXc12Manager::ClearForNewWorkbook() { ClearData(0, true); }

// Empties the parts in place instead of making new ones, so references from the accessors stay
// valid.
void TXc12Manager::ClearData(int sheetCount, bool newWorkbook) {
    FXLinks->Clear(sheetCount);
    // The sheets go first, then the shared strings and styles they used.
    FWorksheets->Clear();
    FWorkbook->Clear(newWorkbook);
    FDocProps->Clear();
    FGraphicManager->ClearImages();
    FFileData->Clear();
    // With invalid times, the next BeforeWrite that stamps sets a fresh Created instead of
    // carrying over the previous workbook's.
    Created = QDateTime();
    Modified = QDateTime();
}

void TXc12Manager::SetVersion(TExcelVersion version) {
    FVersion = version;
    if (FSST)
        FSST->SetBiffMode(version < xvExcel2007);
}

void TXc12Manager::AfterRead() {
    // Comes first, so an OnAfterRead handler already sees Reading() false.
    FReading = false;
    FStyleSheet->AfterRead();
    // The shared strings' index is built when a string is first added after reading.
    if (OnAfterRead)
        OnAfterRead(*this);
}

void TXc12Manager::BeforeWrite() {
    FStyleSheet->BeforeWrite();
    FGraphicManager->PrepareImages();
    if (!StampTimes)
        return;
    const QDateTime now = Now();
    // A year up to 2000 counts as no date: a created time in 2000 is replaced, one in 2001 is
    // kept.
    if (!Created.isValid() || Created.date().year() <= 2000)
        Created = now;
    Modified = now;
    if (!FDocProps->TimeStamps)
        return;
    const QDateTime created = FDocProps->GetCreated();
    if (!created.isValid() || created.date().year() <= 2000)
        FDocProps->SetCreated(now);
    FDocProps->SetModified(now);
}

void TXc12Manager::BeginProgress(TXLSProgressType type, int total) {
    FProgressType = type;
    FProgressTotal = total;
    if (OnProgress)
        OnProgress(type, xpsBegin, 0);
}

void TXc12Manager::Progress(int position) {
    // Position 50 of 200 reports 0.25. A total of 0 or less sends no work events, which also
    // avoids a division by zero.
    if (OnProgress && FProgressTotal > 0)
        OnProgress(FProgressType, xpsWork, static_cast<double>(position) / FProgressTotal);
}

void TXc12Manager::EndProgress() {
    if (OnProgress)
        OnProgress(FProgressType, xpsEnd, 1.0);
}

void TXc12Manager::DoReadCellEvent() {
    if (OnReadCell)
        OnReadCell(FEventCell);
}

// Takes one step per call. With columns 0 to 2, three calls after Reset deliver columns 0, 1 and
// 2; the fourth calls no handler, puts Col back to -1, moves to the next row and clears Active to
// mark the row's end. In rowMode the column does not advance and no handler runs.
void TXc12Manager::DoWriteCellEvent(bool rowMode) {
    if (!OnWriteCell)
        return;
    TXLSEventCell& c = FEventCell;
    // Worked out afresh, so the false left at a row's end does not block the next row. Past
    // LastRow, or once Stopped is set, the position stays as it is.
    c.Active = c.Row <= c.LastRow;
    if (!c.IsActive())
        return;
    if (c.Col < c.LastCol) {
        if (c.Row < 0)
            c.Row = c.FirstRow;
        if (!rowMode) {
            ++c.Col;
            OnWriteCell(c);
        }
    } else {
        c.Col = c.FirstCol - 1;
        ++c.Row;
        c.Active = false;
    }
}

// Accepts a position only past the last accepted one, by row and then by column, which keeps cells
// ascending and free of duplicates. After row 3, column 5 it takes row 3, column 6 or row 4,
// column 0, but not row 3, column 5 again.
bool TXc12Manager::SyncEventCellPosition() {
    TXLSEventCell& c = FEventCell;
    const bool beyond = c.Row > c.WrittenRow || (c.Row == c.WrittenRow && c.Col > c.WrittenCol);
    if (beyond) {
        c.WrittenCol = c.Col;
        c.WrittenRow = c.Row;
    }
    c.Active = beyond;
    return beyond;
}

bool TXc12Manager::IsDirectWriteSheet(int sheetIndex) const {
    if (!DirectWrite || !OnWriteCell)
        return false;
    return OnDirectWriteSheet ? OnDirectWriteSheet(sheetIndex) : sheetIndex == FEventCell.SheetIndex;
}

int TXc12Manager::FindTable(const QString& name, TXc12Tables** tables, int* sheetIndex) {
    for (int i = 0; i < FWorksheets->Count(); ++i) {
        TXc12Tables& list = FWorksheets->GetItems(i)->Tables();
        const int found = list.Find(name);
        if (found < 0)
            continue;
        if (tables)
            *tables = &list;
        if (sheetIndex)
            *sheetIndex = i;
        return found;
    }
    // The outputs are set on a miss too, so a caller does not read stale values.
    if (tables)
        *tables = nullptr;
    if (sheetIndex)
        *sheetIndex = -1;
    return -1;
}

QString TXc12Manager::FormatValue(double value, const QString& code, uint32_t* color) const {
    // Nothing is cached between calls: the format code is set again for each value.
    TExcelMask mask;
    mask.SetDate1904(Date1904());
    mask.SetMask(code);
    const QString text = mask.FormatNumber(value);
    if (color)
        *color = mask.Color();
    return text;
}
