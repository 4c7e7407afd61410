/*
 * Gives single-file readers their file checks, line count, debug log and optional file name
 * column. InitFile comes first: it stores the path that the counting and logging methods work on,
 * and the shown name used in messages and in the extra column. The count comes from the shared
 * cache, either during InitFile or later through EnsureLineCount. Subclasses fill FColumnNames,
 * whose size decides where the extra column sits.
 */
#include "framework/engine/UFileReader.h"

#include <QFileInfo>

#include "framework/core/UDebugHelper.h"
#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/engine/UFileLineCountCache.h"
#include "platform/UFileNameBytes.h"

void TFileReader::InitFile(const QString& fileName) {
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("Can not find file: (no source file is set)"));
    const QString shown = FileNameBytes::Shown(FileNameBytes::OriginalPath(fileName));
    const QFileInfo info(fileName);
    if (!info.exists())
        throw Exception(QStringLiteral("Can not find file: ") + shown);
    if (info.isDir())
        throw Exception(QStringLiteral("The source is a directory, not a file: ") + shown);
    // A pipe or a device has no size to go by and might never end.
    if (!info.isFile())
        throw Exception(QStringLiteral("The source is not a regular file: ") + shown);
    if (info.size() == 0)
        throw Exception(QStringLiteral("The file is empty: ") + shown);
    // The fields change only after every check has passed, so a rejected file leaves the previous
    // name and count in place. The count is then reset, or EnsureLineCount would keep the number
    // of the earlier file.
    FFileName = fileName;
    FShownFileName = shown;
    FLineCounted = false;
    FLineCount = 0;
    FLineCountEstimated = false;
    if (WantsLineCount() && !CountsLinesOnDemand())
        EnsureLineCount();
}

void TFileReader::EnsureLineCount() {
    if (FLineCounted || FFileName.isEmpty())
        return;
    const auto r = TFileLineCountCache::GetLineCount(FFileName);
    FLineCount = r->Count;
    FLineCountEstimated = r->Estimated;
    FLineCounted = true;
}

void TFileReader::LogFileInfo() {
    if (TDebugHelper::HasKey(FFileName))
        return;
    TLogger* log = TLog::Global();
    log->Debug(FFileName);
    log->Debug(SizeText(FFileName));
    // A reader that counts on demand has its count logged only when it was taken.
    if (WantsLineCount() && FLineCounted)
        log->Debug(QString::number(FLineCount) + QStringLiteral(" lines"));
    // FLineCount is still 0 here when a reader that counts on demand has not counted yet.
    if (WantsPreviewLog())
        log->Debug(FilePreview(FFileName, FLineCount));
    TDebugHelper::AddKey(FFileName);
}

int TFileReader::GetColumnCount() { return int(FColumnNames.size()) + (FileNameAsColumn ? 1 : 0); }

QString TFileReader::GetColumnName(int index) {
    // The extra column comes right after the file's own: with 3 names in FColumnNames, indexes 0
    // to 2 are the file's and 3 is "FileName".
    if (FileNameAsColumn && index == FColumnNames.size())
        return QStringLiteral("FileName");
    return FColumnNames.value(index);
}

QString TFileReader::GetColumnValue(int index) {
    if (FileNameAsColumn && index == FColumnNames.size()) {
        const QFileInfo info(FShownFileName);
        // Only the last extension is cut: "a.tar.gz" gives "a.tar".
        return WithoutExt ? info.completeBaseName() : info.fileName();
    }
    return ColumnValueNoFileName(index);
}

const QString& TFileReader::FilteredValueRef(int index, QString& scratch) {
    // The value is stored in the caller's scratch, so the returned reference lasts only until
    // scratch is changed or destroyed.
    scratch = FileNameAsColumn && index == FColumnNames.size() ? GetColumnValue(index) : ColumnValueNoFileName(index);
    return scratch;
}

QString TFileReader::GetDescriptionText() { return QStringLiteral("From File: ") + ShownFileName(); }

QString TFileReader::GetBadFileName() { return BadFileNameOf(ShownFileName()); }

QString TFileReader::BadFileNameOf(const QString& sourceFile) {
    const QString base = RemoveFileExt(sourceFile);
    const QString ext = sourceFile.mid(base.size());
    // The comparison is case-sensitive: "data.xlsx" gives "data_bad.csv", but "data.XLSX" gives
    // "data_bad.txt".
    const bool csv = ext == QLatin1String(".txt") || ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx");
    return base + QStringLiteral("_bad") + (csv ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}
