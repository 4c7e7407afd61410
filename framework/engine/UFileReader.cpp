#include "framework/engine/UFileReader.h"

#include <QFileInfo>

#include "framework/core/UDebugHelper.h"
#include "framework/core/UException.h"
#include "framework/core/ULog.h"
#include "framework/engine/UFileLineCountCache.h"

namespace {
std::function<QString(const QString&, qint64)>& Preview() {
    static std::function<QString(const QString&, qint64)> preview;
    return preview;
}

QString SizeText(qint64 size) {
    auto fixed = [](double v, const char* unit) { return QString::number(v, 'f', 3) + QLatin1String(unit); };
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" Bytes");
    if (size < 1048576)
        return fixed(double(size) / 1024.0, " KB");
    if (size < 1073741824)
        return fixed(double(size) / 1048576.0, " MB");
    return QStringLiteral("%1 GB").arg(double(size) / 1073741824.0, 8, 'f', 3);
}

// The path less its extension: the text from the last "." after the last "/".
QString RemoveFileExt(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
        return path;
    return path.left(dot);
}
}  // namespace

void TFileReader::SetFilePreview(std::function<QString(const QString&, qint64)> preview) {
    Preview() = std::move(preview);
}

void TFileReader::InitFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        throw Exception(QStringLiteral("Can not find file: ") + fileName);
    if (info.size() == 0)
        throw Exception(QStringLiteral("The file is empty: ") + fileName);
    FFileName = fileName;
    if (WantsLineCount()) {
        const TCountLineResult r = TFileLineCountCache::GetLineCount(fileName);
        FLineCount = r.Count;
        FLineCountEstimated = r.Estimated;
    }
}

void TFileReader::LogFileInfo() {
    if (TDebugHelper::HasKey(FFileName))
        return;
    TLogger* log = TLog::Global();
    log->Debug(FFileName);
    log->Debug(SizeText(QFileInfo(FFileName).size()));
    if (WantsLineCount())
        log->Debug(QString::number(FLineCount) + QStringLiteral(" lines"));
    if (WantsPreviewLog() && Preview())
        log->Debug(Preview()(FFileName, FLineCount));
    TDebugHelper::AddKey(FFileName);
}

int TFileReader::GetColumnCount() { return int(FColumnNames.size()) + (FileNameAsColumn ? 1 : 0); }

QString TFileReader::GetColumnName(int index) {
    if (FileNameAsColumn && index == FColumnNames.size())
        return QStringLiteral("FileName");
    return FColumnNames.value(index);
}

QString TFileReader::GetColumnValue(int index) {
    if (FileNameAsColumn && index == FColumnNames.size()) {
        const QFileInfo info(FFileName);
        return WithoutExt ? info.completeBaseName() : info.fileName();
    }
    return ColumnValueNoFileName(index);
}

QString TFileReader::GetDescriptionText() { return QStringLiteral("From File: ") + FFileName; }

QString TFileReader::GetBadFileName() {
    const QString base = RemoveFileExt(FFileName);
    const QString ext = FFileName.mid(base.size());
    const bool csv = ext == QLatin1String(".txt") || ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx");
    return base + QStringLiteral("_bad") + (csv ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}
