#include "formats/excel/UExcelReader.h"

#include "common/src/base/UException.h"
#include "formats/excel/UAdoExcelObject.h"
#include "formats/excel/UDirectExcelObject.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/UConfigIni.h"
#include "framework/core/ULog.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"

#include <QFile>

bool IsWorkbookFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (SniffWorkbookFile(file) != TWorkbookFileKind::wfkUnknown)
        return true;
    // A BIFF2 to BIFF4 workbook is a bare record stream that begins with its BOF record.
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(2);
    if (head.size() != 2)
        return false;
    const uint16_t id = uint16_t(quint8(head[0]) | quint8(head[1]) << 8);
    return id == ridBOF2 || id == ridBOF3 || id == ridBOF4;
}

TExcelReader::~TExcelReader() = default;

int TExcelReader::HeaderRows() const {
    if (!Header)
        return 0;
    return FAllSheets ? int(FExcel->SheetNames().size()) : 1;
}

int TExcelReader::HeaderOffset() const {
    if (!Header)
        return 0;
    return FAllSheets ? FExcel->CurrentSheetIndex() + 1 : 1;
}

int TExcelReader::PositionRow() const {
    return FAllSheets ? RowIndex + HeaderOffset() - FConsumed : RowIndex + HeaderOffset();
}

QString TExcelReader::GetPositionText() {
    QString name = FExcel->GetCurrentSheetName();
    const qsizetype dollar = name.indexOf(QLatin1Char('$'));
    if (dollar >= 0)
        name.remove(dollar, 1);
    return QStringLiteral(" Sheet ") + name + QStringLiteral(" Row ") + QString::number(PositionRow());
}

QString TExcelReader::GetDescriptionText() {
    return QStringLiteral("From File: ") + FFileName + QStringLiteral(" Sheet ") + FSheetName;
}

void TExcelReader::OpenWorkbook(const QString& fileName) { FExcel->OpenFile(fileName); }

qint64 TExcelReader::MaxEmptyCells() {
    bool ok = false;
    const qint64 value =
        TConfigIni::Global().Value(QStringLiteral("Excel"), QStringLiteral("MaxEmptyCells")).trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : 50000000;
}

bool TExcelReader::IsAll(const QString& name) { return name.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0; }

QString TExcelReader::NoSheetText(const QString& name, const QString& fileName) {
    return QStringLiteral("No Sheet \"") + name + QStringLiteral("\" in ") + fileName;
}

void TExcelReader::Open() {
    Close();
    LogFileInfo();
    OpenForRecords(FFileName);
    FExcel->SetExactNumbers(FExactNumbers);
    SelectSheetByName(FSheetName);
    FSheetName = FExcel->GetCurrentSheetName();
    FColumnNames = FExcel->GetCurrentFirstRow();
    FSheetColumns.clear();
    if (FAllSheets && Header)
        MapSheetColumns();
    CheckEmptyCells();
    FExcel->Reopen();
}

// All sheets with a header row each: a later sheet's columns are matched by
// name (the n-th column of a name to the n-th of that name), whatever their
// order; a name the sheets before lack becomes a column of its own, after
// the others, so no value is dropped.
void TExcelReader::MapSheetColumns() {
    const QStringList& sheets = FExcel->SheetNames();
    QHash<QString, QList<int>> columnsByName;
    for (int i = 0; i < FColumnNames.size(); ++i)
        columnsByName[FColumnNames[i]].append(i);
    for (const QString& sheet : sheets) {
        const QStringList header = FExcel->FirstRows().value(sheet);
        QList<int> map(FColumnNames.size(), -1);
        QHash<QString, int> seen;
        for (int c = 0; c < header.size(); ++c) {
            const int occurrence = seen[header[c]]++;
            QList<int>& same = columnsByName[header[c]];
            if (occurrence >= same.size()) {
                same.append(int(FColumnNames.size()));
                FColumnNames.append(header[c]);
                map.append(-1);
            }
            map[same[occurrence]] = c;
        }
        FSheetColumns.append(map);
    }
    for (QList<int>& map : FSheetColumns)
        map.resize(FColumnNames.size(), -1);
}

// Rows and columns past the last value are never read; a sheet whose values
// lie so far apart that the output would still be mostly empty cells fails
// before anything is written.
void TExcelReader::CheckEmptyCells() const {
    const qint64 limit = MaxEmptyCells();
    const QStringList& sheets = FExcel->SheetNames();
    for (int p = 0; p < sheets.size(); ++p) {
        if (!FAllSheets && p != FExcel->CurrentSheetIndex())
            continue;
        const qint64 stored = FExcel->StoredCellCount(sheets[p]);
        if (stored < 0)
            continue;
        const qint64 rows = FExcel->RowCounts().value(sheets[p]);
        const qint64 columns = std::max<qint64>(FColumnNames.size(), FExcel->FirstRows().value(sheets[p]).size());
        const qint64 empty = rows * columns - stored;
        if (empty > limit)
            throw Exception(QStringLiteral("The sheet \"") + sheets[p] + QStringLiteral("\" of ") + FFileName +
                            QStringLiteral(" spans ") + QString::number(rows) + QStringLiteral(" rows and ") +
                            QString::number(columns) + QStringLiteral(" columns but holds ") + QString::number(stored) +
                            QStringLiteral(" values: its output would have ") + QString::number(empty) +
                            QStringLiteral(" empty cells, more than the limit MaxEmptyCells=") +
                            QString::number(limit) + QStringLiteral(" ([Excel] in config.ini)."));
    }
}

void TExcelReader::Close() {
    if (FExcel)
        FExcel->Close();
}

void TExcelReader::SelectSheetByName(const QString& name) {
    const QStringList& names = FExcel->SheetNames();
    if (names.isEmpty())
        throw Exception(QStringLiteral("No sheet in ") + FFileName);
    if (IsAll(name)) {
        FAllSheets = true;
        SelectSheet(0);
        return;
    }
    FAllSheets = false;
    int index = 0;
    if (!name.isEmpty()) {
        auto find = [&names](const QString& n) {
            for (int i = 0; i < names.size(); ++i)
                if (names[i].compare(n, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        index = find(name);
        if (index < 0) {
            QString other = name;
            const qsizetype dollar = name.indexOf(QLatin1Char('$'));
            if (dollar < 0)
                other += QLatin1Char('$');
            else
                other.remove(dollar, 1);
            index = find(other);
        }
        if (index < 0)
            throw Exception(NoSheetText(name, FFileName));
    }
    SelectSheet(index);
}

void TExcelReader::SelectSheet(int index) {
    FSheetIndex = index;
    FExcel->SelectSheet(index);
    RowIndex = 0;
    FConsumed = 0;
    FRawRows = FAllSheets ? FExcel->TotalRows() : FExcel->GetCurrentRowCount();
    FDataRows = std::max(0, FRawRows - HeaderRows());
}

// All sheets: past a sheet whose rows are used up, on to the next one; each
// sheet's own header row is passed over.
void TExcelReader::MoveOn() {
    if (!FAllSheets)
        return;
    const int last = int(FExcel->SheetNames().size()) - 1;
    while (FExcel->CurrentSheetIndex() < last && FExcel->GetCurrentRowCount() <= PositionRow()) {
        FConsumed = RowIndex + HeaderOffset();
        FExcel->SelectNextSheet();
    }
}

// Sheets narrower than the first are read too: their missing cells are empty.
// One sheet whose row count was declared, not counted, is read until its
// stream ends, sooner or later than the declared rows.
bool TExcelReader::HasMore() {
    if (FAllSheets)
        return RowIndex < FDataRows;
    const bool ends = FExcel->EndsBefore(RowIndex + 1 + HeaderOffset());
    return !ends && (RowIndex < FDataRows || FExcel->RowCountDeclared());
}

bool TExcelReader::IsTotalEstimated() { return !FAllSheets && FExcel && FExcel->RowCountDeclared(); }

bool TExcelReader::SetExactNumbers(bool exact) {
    FExactNumbers = exact;
    if (FExcel)
        FExcel->SetExactNumbers(exact);
    return exact;
}

void TExcelReader::Next() {
    MoveOn();
    ++RowIndex;
}

void TExcelReader::GotoIndex(int index) {
    if (index >= FDataRows)
        throw Exception(QStringLiteral("Index out range. Index: ") + QString::number(index) +
                        QStringLiteral(", Total: ") + QString::number(FDataRows));
    RowIndex = index;
    FConsumed = 0;
    if (FAllSheets) {
        FExcel->SelectSheet(0);
        MoveOn();
    }
}

int TExcelReader::SheetColumn(int index) const {
    if (FSheetColumns.isEmpty())
        return index;
    return FSheetColumns.value(FExcel->CurrentSheetIndex()).value(index, -1);
}

QString TExcelReader::ColumnValueNoFileName(int index) {
    const int column = SheetColumn(index);
    return column < 0 ? QString() : FExcel->CellValue(PositionRow(), column + 1);
}

// All sheets without a header: columns go by position, and the values of a
// sheet wider than the first are the record's extra values (never dropped).
QStringList TExcelReader::GetExtraValues() {
    if (!FAllSheets || !FSheetColumns.isEmpty())
        return {};
    const int width = int(FExcel->GetCurrentFirstRow().size());
    QStringList extra;
    for (int c = int(FColumnNames.size()); c < width; ++c)
        extra.append(FExcel->CellValue(PositionRow(), c + 1));
    return extra;
}

// As the sheet selection finds names: also with "$" appended, or without its
// first "$", so a sheet listed as a table ("Data$") is found by its name.
bool TExcelReader::HasSheet(const QString& name) {
    OpenWorkbook(FFileName);
    QString other = name;
    const qsizetype dollar = name.indexOf(QLatin1Char('$'));
    if (dollar < 0)
        other += QLatin1Char('$');
    else
        other.remove(dollar, 1);
    for (const QString& n : FExcel->SheetNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0 || n.compare(other, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TExcelReader::UseFirstSheet() {
    OpenWorkbook(FFileName);
    if (FExcel->SheetNames().isEmpty())
        throw Exception(QStringLiteral("No sheet in ") + FFileName);
    FSheetName = FExcel->SheetNames().first();
}

bool TExcelReader::GuessHasHeader() const { return FExcel->GuessHasHeader(); }

QStringList TExcelReader::GetSheetNames() const { return FExcel->SheetNames(); }

TAdaptiveExcelReader::TAdaptiveExcelReader()
    : FAdo(std::make_unique<TAdoExcelObject>()), FNative(std::make_unique<TNativeExcelObject>()),
      FDirect(std::make_unique<TDirectExcelObject>()) {
    FExcel = FAdo.get();
}

TAdaptiveExcelReader::~TAdaptiveExcelReader() { FExcel = nullptr; }

bool TAdaptiveExcelReader::ReadsDirect() const { return FExcel == FDirect.get(); }

// Only a file that starts as a workbook does: anything else goes the way of
// OpenWorkbook at once. Whatever the direct access can not read is read again
// as OpenWorkbook does, which raises the error a reader of the file expects.
void TAdaptiveExcelReader::PassPassword() {
    FNative->Password = FDirect->Password = Password();
    FNative->OnPassword = FDirect->OnPassword = OnPassword;
}

void TAdaptiveExcelReader::OpenForRecords(const QString& fileName) {
    FDirect->Close();
    PassPassword();
    if (IsAll(SheetName()) || FNative->Holds(fileName)) {
        OpenWorkbook(fileName);
        return;
    }
    QFile file(fileName);
    const TWorkbookFileKind kind =
        file.open(QIODevice::ReadOnly) ? SniffWorkbookFile(file) : TWorkbookFileKind::wfkUnknown;
    if ((kind == TWorkbookFileKind::wfkXls || kind == TWorkbookFileKind::wfkXlsx) &&
        TDirectExcelObject::EnabledFor(kind == TWorkbookFileKind::wfkXlsx)) {
        // Opened already for this reader (the sample, the count, the read):
        // its sheet tables and open package serve again.
        if (FDirect->Holds(fileName)) {
            FExcel = FDirect.get();
            return;
        }
        try {
            FDirect->OpenFile(fileName);
            if (!FDirect->SheetNames().isEmpty()) {
                TLog::Global()->Debug(QStringLiteral("Use DirectExcelObject"));
                FExcel = FDirect.get();
                return;
            }
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            TLog::Global()->Debug(QString::fromUtf8(e.what()));
        }
    }
    OpenWorkbook(fileName);
}

// A workbook read already and unchanged since is not read again: its sheet
// tables stay, the reading starts over at the first sheet.
void TAdaptiveExcelReader::OpenWorkbook(const QString& fileName) {
    PassPassword();
    FExcel = FNative.get();
    if (FNative->Holds(fileName)) {
        FNative->SelectSheet(0);
        return;
    }
    TLog::Global()->Debug(QStringLiteral("Use NativeExcelObject"));
    QString nativeError;
    try {
        FExcel->OpenFile(fileName);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        nativeError = QString::fromUtf8(e.what());
        TLog::Global()->Debug(nativeError);
    }
    if (nativeError.isEmpty() && !FExcel->SheetNames().isEmpty())
        return;
    TLog::Global()->Debug(QStringLiteral("NativeExcelObject failed, try AdoExcelObject."));
    FExcel = FAdo.get();
    if (!nativeError.isEmpty()) {
        // Both failed: the second reason (ending in ". Excel file: " and the
        // name) after the first, which tells more about a workbook of the native kinds.
        try {
            FExcel->OpenFile(fileName);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            throw Exception(nativeError + QStringLiteral("; read as tables: ") + QString::fromUtf8(e.what()));
        }
        return;
    }
    // A workbook read natively without a sheet with cells: when the other
    // access can not read it either, it stays the natively read workbook
    // without sheets rather than failing with an unrelated reason.
    try {
        FExcel->OpenFile(fileName);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        TLog::Global()->Debug(QString::fromUtf8(e.what()));
        FExcel = FNative.get();
    }
}
