#include "formats/excel/UExcelWriter.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"

namespace {
constexpr int MaxSheetName = 31;
}  // namespace

void TExcelWriter::SetSheetName(const QString& name) {
    FSheetName = name.left(28);
    FBaseSheetName = FSheetName;
    FSheetCounter = 1;
}

// The backup is copied in full beside the older one, then renamed over it in
// one step, so an older backup is never lost before the new one is complete.
// A replaced destination stays in place until the new workbook is saved over it.
void TExcelWriter::BackupExistingFile(bool replace) {
    const QString& file = FExpandedFileName;
    if (!QFileInfo::exists(file))
        return;
    const QString bak = file + QStringLiteral(".bak");
    const QString part = bak + QStringLiteral(".part");
    const auto fail = [&] {
        return Exception(QStringLiteral("Can not make the backup \"") + bak + QStringLiteral("\" of ") + file);
    };
    QFile::remove(part);
    if (!QFile::copy(file, part))
        throw fail();
    std::error_code ec;
    std::filesystem::rename(part.toStdString(), bak.toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        throw fail();
    }
    FReplaceFile = replace;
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
    FNewFile = FReplaceFile || !QFileInfo::exists(FExpandedFileName);
    FAppending = false;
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
        FAppending = true;
        ContinueSheet();
        // A continued sheet that is full already goes on in the next one.
        if (FCurrentRow >= FRecordLimit)
            FPendingSheet = true;
    }
    SelectSheet();
}

// Replacing, a continuation sheet left by an earlier run is written anew;
// appending, it is continued (and passed over when full), never deleted.
void TExcelWriter::StartNextSheet() {
    do {
        ++FSheetCounter;
        // A worksheet name holds 31 characters: the base gives way, never the counter.
        const QString suffix = QLatin1Char('_') + QString::number(FSheetCounter);
        FSheetName = FBaseSheetName.left(MaxSheetName - suffix.size()) + suffix;
        if (FAppending) {
            ContinueSheet();
        } else {
            DeleteSheetIfExists();
            AddSheet();
        }
    } while (FAppending && FCurrentRow >= FRecordLimit);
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
