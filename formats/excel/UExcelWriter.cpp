#include "formats/excel/UExcelWriter.h"

#include <QFile>
#include <QFileInfo>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"

void TExcelWriter::SetSheetName(const QString& name) {
    FSheetName = name.left(28);
    FBaseSheetName = FSheetName;
    FSheetCounter = 1;
}

void TExcelWriter::BackupExistingFile(bool replace) {
    const QString& file = FExpandedFileName;
    if (!QFileInfo::exists(file))
        return;
    const QString bak = file + QStringLiteral(".bak");
    const QString part = bak + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(file, part))
        throw Exception(QStringLiteral("Can not make the backup \"") + bak + QStringLiteral("\" of ") + file);
    QFile::remove(bak);
    if (!QFile::rename(part, bak)) {
        QFile::remove(part);
        throw Exception(QStringLiteral("Can not make the backup \"") + bak + QStringLiteral("\" of ") + file);
    }
    if (replace && !QFile::remove(file))
        throw Exception(QStringLiteral("Can not replace the file ") + file);
}

void TExcelWriter::BeforeWork() {
    ForceFileDirectory();
    FPendingSheet = true;
    if (QFileInfo(FExpandedFileName).suffix().toLower() == QLatin1String("xls") && FColumnNames.size() >= 256)
        throw Exception(QStringLiteral(
            "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format."));
    if (FRecordLimit <= 0)
        FRecordLimit = IsXlsxFileName(FExpandedFileName) ? 1048576 : 65536;
    FTypedColumns = !FFieldTypes.isEmpty();
    FNewFile = !QFileInfo::exists(FExpandedFileName);
    OpenWorkbook();
    if (FNewFile) {
        DeleteAllSheets();
        AddSheet();
        FPendingSheet = false;
    } else if (FSaveType.toLower() == QLatin1String("replace")) {
        DeleteSheetIfExists();
        AddSheet();
        FPendingSheet = false;
    } else {
        FPendingSheet = false;
        ContinueSheet();
        // A continued sheet that is full already goes on in the next one.
        if (FCurrentRow >= FRecordLimit)
            FPendingSheet = true;
    }
    SelectSheet();
}

void TExcelWriter::StartNextSheet() {
    ++FSheetCounter;
    FSheetName = FBaseSheetName + QLatin1Char('_') + QString::number(FSheetCounter);
    DeleteSheetIfExists();
    AddSheet();
    SelectSheet();
}

void TExcelWriter::SetValue(int columnIndex, const QString& value) {
    if (FPendingSheet) {
        StartNextSheet();
        FPendingSheet = false;
    }
    WriteCell(columnIndex, value);
}

// A sheet is full once it holds the record limit of rows, header included.
void TExcelWriter::Write() {
    EndRow();
    ++FCurrentRow;
    if (FCurrentRow >= FRecordLimit)
        FPendingSheet = true;
}

void TExcelWriter::AfterWork() { SaveWorkbook(); }
