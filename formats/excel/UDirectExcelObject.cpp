#include "formats/excel/UDirectExcelObject.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "common/src/base/UException.h"
#include "formats/excel/UExcelReader.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/UConfigIni.h"
#include "framework/core/UWorkProgress.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/model/ExcelMask.h"

namespace {

// Rows handed over at once, and batches the stream thread may read ahead.
constexpr size_t BatchRows = 256;
constexpr size_t QueuedBatches = 4;

// Ends the stream thread's read early: not an error, so no exception class.
struct TStreamStop {};

bool HasValue(const TXLSEventCell& e) { return e.GetCellType() != xctNone && e.GetCellType() != xctBlank; }

// A number's text as FormatCellNumber gives it, with the mask of each
// number format read once rather than for every cell, and the way of each
// cell style found once. A format's texts of recent values are kept (dates
// and other formatted columns repeat their values).
class TNumberTexts {
public:
    explicit TNumberTexts(const TXc12Manager& manager) : FDate1904(manager.Date1904()) {}

    QString Text(const TXc12XF* xf, double value) {
        if (xf != FLastXF) {
            FLastXF = xf;
            auto it = FByXF.find(xf);
            if (it == FByXF.end())
                it = FByXF.emplace(xf, WayOf(xf)).first;
            FLast = it->second;
        }
        switch (FLast.Kind) {
        case TWay::General: return XLSGeneralNumber(value);
        case TWay::DateTime:
            // The built-in date-and-time id shows a whole day without its time.
            if (std::isfinite(value) && value == std::floor(value))
                return FLast.Whole->Text(value);
            [[fallthrough]];
        case TWay::Mask: break;
        }
        return FLast.Format->Text(value);
    }

    // Whether the value given last was shown in the General format.
    bool LastWasGeneral() const { return FLast.Kind == TWay::General; }

private:
    // A mask with the texts of the values it formatted last, by the value's bits.
    struct TFormat {
        static constexpr size_t Slots = 1024;
        TExcelMask Mask;
        struct TSlot {
            uint64_t Bits = 0;
            bool Used = false;
            QString Text;
        };
        std::vector<TSlot> Recent = std::vector<TSlot>(Slots);

        QString Text(double value) {
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            TSlot& s = Recent[size_t((bits ^ (bits >> 29) ^ (bits >> 41)) * 0x9E3779B97F4A7C15ull >> 54) % Slots];
            if (!s.Used || s.Bits != bits) {
                s.Text = Mask.FormatNumber(value);
                s.Bits = bits;
                s.Used = true;
            }
            return s.Text;
        }
    };
    struct TWay {
        enum { General, Mask, DateTime } Kind = General;
        TFormat* Format = nullptr;  // Mask, DateTime: the mask of a value
        TFormat* Whole = nullptr;   // DateTime: the mask of a whole day
    };

    TWay WayOf(const TXc12XF* xf) {
        const TXc12NumberFormat* nf = xf ? xf->GetNumberFormat() : nullptr;
        TWay way;
        if (!nf)
            return way;
        const QString dateCode = XLSBuiltInDateCode(nf->Index);
        if (!dateCode.isEmpty()) {
            way.Kind = nf->Index == 22 ? TWay::DateTime : TWay::Mask;
            way.Format = &Format(dateCode);
            if (way.Kind == TWay::DateTime)
                way.Whole = &Format(XLSBuiltInDateCode(nf->Index, true));
            return way;
        }
        const QString code = nf->GetFormatCode();
        if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            return way;
        way.Kind = TWay::Mask;
        way.Format = &Format(code);
        return way;
    }

    TFormat& Format(const QString& code) {
        std::unique_ptr<TFormat>& f = FMasks[code];
        if (!f) {
            f = std::make_unique<TFormat>();
            f->Mask.SetDate1904(FDate1904);
            f->Mask.SetMask(code);
        }
        return *f;
    }

    bool FDate1904;
    const TXc12XF* FLastXF = nullptr;
    TWay FLast;
    std::unordered_map<const TXc12XF*, TWay> FByXF;
    std::map<QString, std::unique_ptr<TFormat>> FMasks;
};

// The cell as the cell store's formatted text would show it.
TDirectExcelObject::TCell TakeCell(TNumberTexts& numbers, const TXLSEventCell& e) {
    TDirectExcelObject::TCell c;
    switch (e.GetCellType()) {
    case xctBoolean:
    case xctBooleanFormula:
        c.Kind = TDirectExcelObject::TCell::ckBoolean;
        c.Boolean = e.GetBoolean();
        break;
    case xctFloat:
    case xctFloatFormula:
        c.Kind = TDirectExcelObject::TCell::ckNumber;
        c.Number = e.GetFloat();
        c.Text = numbers.Text(e.Style, c.Number);
        c.General = numbers.LastWasGeneral();
        break;
    case xctError:
    case xctErrorFormula:
        c.Kind = TDirectExcelObject::TCell::ckText;
        c.Text = CellErrorToErrorText(e.GetError());
        break;
    case xctString:
    case xctStringFormula:
        c.Kind = TDirectExcelObject::TCell::ckText;
        c.Text = e.GetString();
        break;
    default: break;
    }
    return c;
}

QString PlainText(const TDirectExcelObject::TCell& c) {
    switch (c.Kind) {
    case TDirectExcelObject::TCell::ckBoolean: return XLSBooleanText(c.Boolean);
    case TDirectExcelObject::TCell::ckNumber: return XLSGeneralNumber(c.Number);
    case TDirectExcelObject::TCell::ckText: return c.Text;
    default: return {};
    }
}

}  // namespace

TDirectExcelObject::TDirectExcelObject() = default;

TDirectExcelObject::~TDirectExcelObject() { StopStream(); }

namespace {
// The file's path, size and times: a file rewritten since changes them.
QString StampOf(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    return info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(info.metadataChangeTime().toMSecsSinceEpoch());
}
}  // namespace

bool TDirectExcelObject::Holds(const QString& fileName) const {
    return FBook && !FAllNames.isEmpty() && !FStamp.isEmpty() && StampOf(fileName) == FStamp;
}

bool TDirectExcelObject::Enabled(const QString& setting, bool xlsx) {
    const QString v = setting.trimmed();
    if (v == QLatin1String("0"))
        return false;
    (void)xlsx;
    return true;
}

bool TDirectExcelObject::EnabledFor(bool xlsx) {
    return Enabled(TConfigIni::Global().Value(QStringLiteral("Excel"), QStringLiteral("DirectRead")), xlsx);
}

void TDirectExcelObject::Open() {
    StopStream();
    FBook.reset();
    FStamp.clear();
    ++FOpens;
    const QString stamp = StampOf(FFileName);
    FAllNames.clear();
    FSheets.clear();
    FLogged.clear();
    auto book = std::make_unique<TXLSComponent5>();
    TXLSComponent5& component = *book;
    component.KeepOpen = true;
    TOpenScan scan;
    // A declared extent is believed only where a wrong one could not hide
    // too many empty cells from the source's check.
    scan.MaxEmpty = TExcelReader::MaxEmptyCells();
    try {
        component.SetFilename(FFileName);
        FOpenedWith = Password;
        BindPassword(component, FFileName, Password, [this](const QString& file, QString& answer) {
            if (!OnPassword || !OnPassword(file, answer))
                return false;
            FOpenedWith = answer;
            return true;
        });
        component.OnWarning = [file = FFileName](int, const QString& text) { LogWorkbookWarning(file, text); };
        component.OnReadProgress = [](double done) { TWorkProgress::Report(QStringLiteral("Reading workbook"), done); };
        component.SetDirectRead(true);
        component.SetOnReadCell([&](TXLSEventCell& e) { ScanCell(scan, e, component.Manager()); });
        component.Read();
        component.SetOnReadCell(nullptr);
        component.OnReadProgress = nullptr;
        for (TSheetInfo& info : FSheets)
            if (info.Declared) {
                info.LastRow = info.DeclaredRow;
                info.LastCol = info.DeclaredCol;
                info.Cells = -1;
            }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        FSheets.clear();
        throw Exception(QStringLiteral("Can not read file \"") + FFileName + QStringLiteral("\" as Excel file: ") +
                        QString::fromUtf8(e.what()));
    }
    if (!scan.Ordered) {
        FSheets.clear();
        throw Exception(QStringLiteral("The rows of sheet \"") + scan.Unordered + QStringLiteral("\" in ") + FFileName +
                        QStringLiteral(" are not in order"));
    }
    for (int i = 0; i < component.GetCount(); ++i)
        FAllNames.append(component.GetItems(i).GetName());
    FBook = std::move(book);
    FStamp = stamp;
}

// A cell of the read Open makes: the sheets' extents, counts and first rows.
void TDirectExcelObject::ScanCell(TOpenScan& scan, TXLSEventCell& e, const TXc12Manager& manager) {
    if (!HasValue(e))
        return;
    if (!scan.Sheet || scan.Sheet->Index != e.SheetIndex)
        ScanSheet(scan, e);
    TSheetInfo* sheet = scan.Sheet;
    if (sheet->Declared)
        return;  // a reader that can not pass over the rest
    if (e.Row < scan.LastRow) {
        scan.Ordered = false;
        scan.Unordered = e.SheetName;
    }
    scan.LastRow = e.Row;
    ++sheet->Cells;
    sheet->LastRow = std::max(sheet->LastRow, e.Row);
    sheet->LastCol = std::max(sheet->LastCol, e.Col);
    if (e.Row == 0) {
        while (sheet->First.size() <= e.Col)
            sheet->First.append(QString());
        TNumberTexts numbers(manager);
        sheet->First[e.Col] = PlainText(TakeCell(numbers, e));
    }
    if (sheet->DeclaredRow < 0)
        return;
    if (sheet->FirstValueRow < 0)
        sheet->FirstValueRow = e.Row;
    // Believed when the first row with values reaches the declared
    // last column, so that column is known to hold a value; else counted.
    if (e.Row > sheet->DeclaredRow || e.Col > sheet->DeclaredCol) {
        sheet->DeclaredRow = sheet->DeclaredCol = -1;
    } else if (e.Row > sheet->FirstValueRow) {
        if (sheet->LastCol == sheet->DeclaredCol) {
            sheet->Declared = true;
            e.SkipSheet = true;
        } else {
            sheet->DeclaredRow = sheet->DeclaredCol = -1;
        }
    }
}

// The first cell of a sheet, or of the sheet after another: its entry, and the
// extent it declares when that is believed.
void TDirectExcelObject::ScanSheet(TOpenScan& scan, const TXLSEventCell& e) {
    TSheetInfo* sheet = scan.Sheet = &FSheets[e.SheetName];
    if (sheet->Index >= 0 && sheet->Index != e.SheetIndex) {
        scan.Ordered = false;  // two sheets of one name: the cell store tells
        scan.Unordered = e.SheetName;
        sheet->DeclaredRow = sheet->DeclaredCol = -1;
        sheet->Declared = false;
    } else if (sheet->Index < 0 && e.DeclaredLastRow >= 0 && e.DeclaredLastCol >= 0 &&
               (qint64(e.DeclaredLastRow) + 1) * (qint64(e.DeclaredLastCol) + 1) <= scan.MaxEmpty) {
        sheet->DeclaredRow = e.DeclaredLastRow;
        sheet->DeclaredCol = e.DeclaredLastCol;
    }
    sheet->Index = e.SheetIndex;
    scan.LastRow = sheet->LastRow;
}

void TDirectExcelObject::ListSheets() { FSheetNames.append(FAllNames); }

bool TDirectExcelObject::SkipSheet(int position) { return RowCounts().value(FSheetNames.value(position)) == 0; }

int TDirectExcelObject::RowCount(int position) { return FSheets.value(FSheetNames.value(position)).LastRow + 1; }

QStringList TDirectExcelObject::FirstRow(int position) {
    const TSheetInfo info = FSheets.value(FSheetNames.value(position));
    QStringList row = info.First;
    if (info.LastRow < 0)
        return {};
    while (row.size() <= info.LastCol)
        row.append(QString());
    return row;
}

qint64 TDirectExcelObject::StoredCellCount(const QString& sheetName) const {
    if (!FAllNames.contains(sheetName))
        return -1;
    return FSheets.value(sheetName).Cells;
}

// Asked for every record: the sheet is looked up again only when the current
// one is another or the workbook was opened again.
bool TDirectExcelObject::RowCountDeclared() {
    if (SheetIndex < 0 || SheetIndex >= FSheetNames.size() || FDeclaredOpens != FOpens ||
        FSheetNames.at(SheetIndex) != FDeclaredSheet || FDeclaredSheet.isNull()) {
        FDeclaredSheet = GetCurrentSheetName();
        FDeclaredOpens = FOpens;
        FDeclared = FSheets.value(FDeclaredSheet).Declared;
    }
    return FDeclared;
}

bool TDirectExcelObject::EndsBefore(int row) {
    if (!RowCountDeclared() || row < 1)
        return false;
    MoveTo(row - 1);
    return FRow.Row < row - 1;
}

QVariant TDirectExcelObject::CellVariant(int row, int column) {
    const TCell* c = Find(row - 1, column - 1);
    if (!c)
        return QVariant(0);
    switch (c->Kind) {
    case TCell::ckBoolean: return c->Boolean;
    case TCell::ckNumber: return c->Number;
    case TCell::ckText: return c->Text;
    default: return QVariant(0);
    }
}

QString TDirectExcelObject::CellText(int row, int column) {
    const TCell* c = Find(row - 1, column - 1);
    return c ? PlainText(*c) : QString();
}

QString TDirectExcelObject::CellValue(int row, int column) {
    const TCell* c = Find(row - 1, column - 1);
    if (!c)
        return {};
    if (FExactNumbers && c->Kind == TCell::ckNumber && c->General)
        return XLSExactGeneralNumber(c->Number);
    return c->Kind == TCell::ckBoolean ? XLSBooleanText(c->Boolean) : c->Text;
}

void TDirectExcelObject::MoveTo(int row) {
    // Asked for every cell: the stream goes on while it reads the current sheet.
    const bool current =
        !FStreamSheet.isEmpty() && SheetIndex >= 0 && SheetIndex < FSheetNames.size() &&
        (FSheetNames.at(SheetIndex).isSharedWith(FStreamSheet) || FSheetNames.at(SheetIndex) == FStreamSheet);
    if (!current || row < FAsked) {
        const QString sheet = GetCurrentSheetName();
        StopStream();
        FStreamSheet = sheet;
        StartStream();
    }
    FAsked = row;
    while (FRow.Row < row && NextRow()) {
    }
}

const TDirectExcelObject::TCell* TDirectExcelObject::Find(int row, int column) {
    if (row < 0 || column < 0)
        return nullptr;
    MoveTo(row);
    if (FRow.Row != row || size_t(column) >= FRow.Cells.size())
        return nullptr;
    const TCell& c = FRow.Cells[size_t(column)];
    return c.Kind == TCell::ckNone ? nullptr : &c;
}

bool TDirectExcelObject::NextRow() {
    if (FBatchPos < FBatch.size()) {
        std::swap(FRow, FBatch[FBatchPos++]);  // the batch takes back the row before
        return true;
    }
    if (FStreamEnded)
        return false;
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FQueue.empty() || FFinished; });
    std::vector<QString> warnings;
    warnings.swap(FWarnings);
    if (FQueue.empty()) {
        FStreamEnded = true;
        const std::exception_ptr error = FError;
        lock.unlock();
        LogWarnings(warnings);
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                throw Exception(QStringLiteral("Can not read file \"") + FFileName +
                                QStringLiteral("\" as Excel file: ") + QString::fromUtf8(e.what()));
            }
        }
        return false;
    }
    // The batch used up goes back to the stream, whose next rows reuse its room.
    if (FSpare.size() < QueuedBatches && !FBatch.empty())
        FSpare.push_back(std::move(FBatch));
    FBatch = std::move(FQueue.front());
    FQueue.pop_front();
    lock.unlock();
    FChanged.notify_all();
    LogWarnings(warnings);
    FBatchPos = 0;
    return NextRow();
}

// The stream's warnings go to the log on this thread, each once however
// often the sheet is read again.
void TDirectExcelObject::LogWarnings(const std::vector<QString>& warnings) {
    for (const QString& text : warnings)
        if (!FLogged.contains(text)) {
            FLogged.insert(text);
            LogWorkbookWarning(FFileName, text);
        }
}

void TDirectExcelObject::StartStream() {
    const TSheetInfo info = FSheets.value(FStreamSheet);
    const int index = info.Index;
    TStreamCheck check;
    check.Sheet = FStreamSheet;
    if (info.Declared) {
        check.LastRow = info.LastRow;
        check.LastCol = info.LastCol;
        check.MaxEmpty = TExcelReader::MaxEmptyCells();
    }
    FRow = {};
    FBatch.clear();
    FBatchPos = 0;
    FAsked = -1;
    FQueue.clear();
    FSpare.clear();
    FWarnings.clear();
    FStop = false;
    FFinished = false;
    FError = nullptr;
    FStreamEnded = index < 0;
    if (index < 0)
        return;
    ++FStreams;
    FThread = std::thread(
        [this, file = FFileName, password = FOpenedWith, index, check] { RunStream(file, password, index, check); });
}

void TDirectExcelObject::StopStream() {
    if (FThread.joinable()) {
        {
            std::lock_guard lock(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    FQueue.clear();
    FSpare.clear();
    FBatch.clear();
    FBatchPos = 0;
    FRow = {};
    FStreamSheet.clear();
    FStreamEnded = true;
    FAsked = -1;
}

// The rows of one sheet as the stream thread reads them, handed over a
// batch at a time, each batch put in row order first (a row given twice has
// its cells joined, later ones winning).
class TDirectExcelObject::TStream {
public:
    TStream(TDirectExcelObject& owner, const TStreamCheck& check, int sheetIndex)
        : FOwner(owner), FCheck(check), FSheetIndex(sheetIndex), FDeclared(check.LastRow >= 0) {
        FBatch.reserve(BatchRows);
    }
    // A cell of the read: another sheet's is passed over, and the sheet's
    // end stops the read.
    void Cell(TXLSEventCell& e, const TXc12Manager& manager);
    // The rows so far, when a batch is full or the sheet ends (last).
    void Hand(bool last);

private:
    [[noreturn]] void Fail(const QString& text) const {
        throw Exception(text + QStringLiteral("; [Excel] DirectRead=0 in config.ini reads it whole"));
    }
    // A declared sheet's cell beyond its extent, or rows too far out of order.
    void CheckDeclared(const TXLSEventCell& e) {
        if (e.Col > FCheck.LastCol)
            BeyondLastColumn(e);
        if (e.Row == 0 && FPastFirst)
            Fail(QStringLiteral("its first row stands after later rows in the file"));
        FPastFirst = FPastFirst || e.Row > 0;
        // Rows past the declared ones are read on, as long as the empty cells
        // they add stay within the source's limit.
        if (e.Row > FCheck.LastRow && e.Row != FRow.Row) {
            const qint64 empty = (qint64(e.Row) + 1) * (FCheck.LastCol + 1) - FValues - 1;
            if (empty > FCheck.MaxEmpty)
                TooManyEmpty(e.Row, empty);
        }
        ++FValues;
    }
    [[noreturn]] void BeyondLastColumn(const TXLSEventCell& e) const {
        Fail(QStringLiteral("cell %1 holds a value beyond the last column (%2) its dimension declares")
                 .arg(ColRowToRefStr(e.Col, e.Row), ColRowToRefStr(FCheck.LastCol, FCheck.LastRow)));
    }
    [[noreturn]] void TooManyEmpty(int row, qint64 empty) const {
        throw Exception(QStringLiteral("rows up to %1 would add %2 empty cells, more than the limit "
                                       "MaxEmptyCells=%3 ([Excel] in config.ini)")
                            .arg(row + 1)
                            .arg(empty)
                            .arg(FCheck.MaxEmpty));
    }

    // A new row, in the room of a row of a batch handed back.
    TRow NewRow(int at) {
        if (FSpare.empty()) {
            std::lock_guard lock(FOwner.FLock);
            if (!FOwner.FSpare.empty()) {
                FSpare = std::move(FOwner.FSpare.back());
                FOwner.FSpare.pop_back();
            }
        }
        TRow r;
        if (!FSpare.empty()) {
            r = std::move(FSpare.back());
            FSpare.pop_back();
            r.Cells.clear();
        }
        r.Row = at;
        return r;
    }

    void SortBatch();

    TDirectExcelObject& FOwner;
    const TStreamCheck& FCheck;
    const int FSheetIndex;
    const bool FDeclared;
    std::vector<TRow> FBatch;
    std::vector<TRow> FSpare;  // rows of batches handed back
    TRow FRow;
    size_t FWidth = 0;  // cells of the widest row so far
    bool FSeen = false, FPastFirst = false;
    qint64 FValues = 0;
    int FHanded = -1;
    std::optional<TNumberTexts> FNumbers;
};

void TDirectExcelObject::TStream::Cell(TXLSEventCell& e, const TXc12Manager& manager) {
    if (e.SheetIndex != FSheetIndex) {
        if (FSeen)
            throw TStreamStop();  // the sheet is read
        e.SkipSheet = true;
        return;
    }
    if (!HasValue(e))
        return;
    if (!FSeen)
        FNumbers.emplace(manager);
    FSeen = true;
    if (FDeclared)
        CheckDeclared(e);
    if (e.Row != FRow.Row) {
        Hand(false);
        FRow = NewRow(e.Row);
    }
    if (FRow.Cells.size() <= size_t(e.Col)) {
        // A row takes the room of the widest row before at once.
        FWidth = std::max(FWidth, size_t(e.Col) + 1);
        FRow.Cells.resize(FWidth);
    }
    FRow.Cells[size_t(e.Col)] = TakeCell(*FNumbers, e);
}

void TDirectExcelObject::TStream::SortBatch() {
    const auto byRow = [](const TRow& a, const TRow& b) { return a.Row < b.Row; };
    if (std::is_sorted(FBatch.begin(), FBatch.end(), byRow))
        return;
    std::stable_sort(FBatch.begin(), FBatch.end(), byRow);
    size_t out = 0;
    for (size_t i = 1; i < FBatch.size(); ++i) {
        if (FBatch[i].Row != FBatch[out].Row) {
            if (++out != i)
                FBatch[out] = std::move(FBatch[i]);
            continue;
        }
        std::vector<TCell>& to = FBatch[out].Cells;
        std::vector<TCell>& from = FBatch[i].Cells;
        if (to.size() < from.size())
            to.resize(from.size());
        for (size_t c = 0; c < from.size(); ++c)
            if (from[c].Kind != TCell::ckNone)
                to[c] = std::move(from[c]);
    }
    FBatch.resize(out + 1);
}

void TDirectExcelObject::TStream::Hand(bool last) {
    if (FRow.Row >= 0)
        FBatch.push_back(std::move(FRow));
    FRow = {};
    if (FBatch.empty() || (!last && FBatch.size() < BatchRows))
        return;
    SortBatch();
    if (FBatch.front().Row <= FHanded)
        Fail(QStringLiteral("row %1 stands in the file after rows already read (up to row %2)")
                 .arg(FBatch.front().Row + 1)
                 .arg(FHanded + 1));
    FHanded = FBatch.back().Row;
    std::unique_lock lock(FOwner.FLock);
    FOwner.FChanged.wait(lock, [this] { return FOwner.FQueue.size() < QueuedBatches || FOwner.FStop; });
    if (FOwner.FStop)
        throw TStreamStop();
    FOwner.FQueue.push_back(std::move(FBatch));
    FBatch = {};
    FBatch.reserve(BatchRows);
    lock.unlock();
    FOwner.FChanged.notify_all();
}

// The stream thread: reads the workbook again with its own component and
// hands over the rows of one sheet; it ends after that sheet's last cell.
// Earlier sheets are passed over.
void TDirectExcelObject::RunStream(QString fileName, QString password, int sheetIndex, TStreamCheck check) {
    std::exception_ptr error;
    try {
        // The workbook Open read is still open (an .xlsx package, or the
        // record stream of an .xls); an older .xls is read anew.
        std::unique_ptr<TXLSComponent5> own;
        const bool held = FBook && FBook->HoldsOpen();
        if (!held) {
            own = std::make_unique<TXLSComponent5>();
            own->SetFilename(fileName);
            own->Password = password;
        }
        TXLSComponent5& component = held ? *FBook : *own;
        component.OnWarning = [this](int, const QString& text) {
            std::lock_guard lock(FLock);
            FWarnings.push_back(text);
        };
        component.SetDirectRead(true);
        TStream stream(*this, check, sheetIndex);
        component.SetOnReadCell([&](TXLSEventCell& e) { stream.Cell(e, component.Manager()); });
        try {
            if (held)
                component.ReadSheetAgain(sheetIndex);
            else
                component.Read();
        } catch (const TStreamStop&) {
        }
        component.SetOnReadCell(nullptr);
        try {
            stream.Hand(true);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Sheet \"%1\": %2").arg(check.Sheet, e.Message()));
        }
    } catch (const TStreamStop&) {
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(FLock);
        FFinished = true;
        if (!FStop)
            FError = error;
    }
    FChanged.notify_all();
}
