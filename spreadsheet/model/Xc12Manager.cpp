#include "spreadsheet/model/Xc12Manager.h"

#include "spreadsheet/package/XLSErrorSink.h"
#include "spreadsheet/package/Xc12FileData5.h"

#include <langinfo.h>
#include <locale.h>

// ---- event cell

void TXLSEventCell::Reset() {
    Col = FirstCol - 1;
    Row = FirstRow;
    WrittenCol = -1;
    WrittenRow = -1;
    Clear();
}

void TXLSEventCell::Clear() {
    FCellType = xctNone;
    FFormula.clear();
    FIsFormula = false;
    Style = nullptr;
}

void TXLSEventCell::SetRefText(const QString& text) {
    int c = 0, r = 0;
    if (!RefStrToColRow(text, c, r))
        RaiseXc12(QStringLiteral("Invalid cell reference \"%1\"").arg(text));
    Col = c;
    Row = r;
}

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

QString Xc12LocalePaperCode() {
    // The locale's paper (LC_PAPER, or LC_ALL/LANG) through a locale object of
    // its own: the process locale stays as it is.
    locale_t loc = newlocale(LC_PAPER_MASK, "", locale_t(nullptr));
    if (loc == locale_t(nullptr))
        return QString();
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

void TXc12Manager::CreateData() {
    FFileData = std::make_unique<TXc12FileData>();
    FStyleSheet = std::make_unique<TXc12DataStyleSheet>();
    FSST = std::make_unique<TXc12DataSST>(*FStyleSheet);
    FWorkbook = std::make_unique<TXc12DataWorkbook>(FFactory);
    FWorksheets = std::make_unique<TXc12DataWorksheets>(FFactory, *FSST, *FStyleSheet);
    FSST->SetBiffMode(FVersion < xvExcel2007);
    FXLinks = std::make_unique<TXc12DataXLinks>();
    FGraphicManager = std::make_unique<TXc12GraphicManager>(FErrorManager);
    FDocProps = std::make_unique<TXc12DocProps>();
}

void TXc12Manager::Clear(int sheetCount) { ClearData(sheetCount, false); }

void TXc12Manager::ClearForNewWorkbook() { ClearData(0, true); }

void TXc12Manager::ClearData(int sheetCount, bool newWorkbook) {
    FXLinks->Clear(sheetCount);
    // The sheets go first, then the shared strings and styles they used.
    FWorksheets->Clear();
    FWorkbook->Clear(newWorkbook);
    FDocProps->Clear();
    FGraphicManager->ClearImages();
    FFileData->Clear();
    Created = QDateTime();
    Modified = QDateTime();
}

void TXc12Manager::SetVersion(TExcelVersion version) {
    FVersion = version;
    if (FSST)
        FSST->SetBiffMode(version < xvExcel2007);
}

void TXc12Manager::AfterRead() {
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

void TXc12Manager::DoWriteCellEvent(bool rowMode) {
    if (!OnWriteCell)
        return;
    TXLSEventCell& c = FEventCell;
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
    if (tables)
        *tables = nullptr;
    if (sheetIndex)
        *sheetIndex = -1;
    return -1;
}

QString TXc12Manager::FormatValue(double value, const QString& code, uint32_t* color) const {
    TExcelMask mask;
    mask.SetDate1904(Date1904());
    mask.SetMask(code);
    const QString text = mask.FormatNumber(value);
    if (color)
        *color = mask.Color();
    return text;
}
