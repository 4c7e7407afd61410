/*
 * Describes a source read from a file, which may first have to be fetched from a URL. When
 * SourceUrl is set, DownloadForRun fetches it into the source file; otherwise the file is used as
 * it stands. CheckDownloadTarget tests beforehand that the download has a target and would not
 * replace a file the run must keep. The remaining methods pass settings to the reader, refresh the
 * table structure and supply names and parameters. SetFileName keeps the path and the names shown
 * for it in step.
 */
#include "framework/model/UFileSourceOptions.h"

#include <QFile>
#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UMockProgressMonitor.h"
#include "framework/core/URunFiles.h"
#include "framework/core/UTimeUtil.h"
#include "framework/core/UStringUtil.h"
#include "framework/engine/UFileDownloader.h"
#include "framework/engine/UFileReader.h"
#include "framework/model/USessionValues.h"
#include "platform/UFileNameBytes.h"

namespace {
// One function shared by all sources of the process, kept in a local static so that it exists at
// first use. While it is unset, Download uses TFileDownloader.
TFileSourceOptions::TDownloadFunc& Downloader() {
    static TFileSourceOptions::TDownloadFunc downloader;
    return downloader;
}

// The file name part after the last "/" or "\".
QString FileNamePart(const QString& path) {
    // With neither separator the index is -1 and the whole path is returned.
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(i + 1);
}

bool OneToOne(const TFileSourceOptions& o) { return o.SetType == QLatin1String("SetType1To1"); }

// Only a one-to-one source names its file (a set's file is chosen per item);
// a downloaded source is known by its URL, not by the file it lands in. Which
// of the two counts is decided by the first object compared.
}  // namespace

const TOptionKeys<TFileSourceOptions>& TFileSourceOptions::KeyTable() {
    using T = TFileSourceOptions;
    const QString file = QStringLiteral("SourceFile");
    const QString url = QStringLiteral("SourceUrl");
    // The table is static and outlives the local strings of the first call, so the lambdas capture
    // them by copy.
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            file, TKeyForm::Text,
            [file](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, file, o.FileName); },
            [file](T& o, const TSessionReader& r, const QString& s) {
                o.SetFileName(r.ReadString(s, file));
                // A session without a SourceFile value may still name its file under DataFile.
                // Both reads go through SetFileName, which also sets the display names.
                if (o.FileName.isEmpty())
                    o.SetFileName(r.ReadString(s, QStringLiteral("DataFile")));
            },
            [](const T& a, const T& b) { return a.GetFileName() == b.GetFileName(); })
            .ComparedWhen([](const T& o) { return OneToOne(o) && o.SourceUrl.isEmpty(); })
            .Replacing({QStringLiteral("DataFile")}),
        CustomKey<T>(
            url, TKeyForm::Text,
            [url](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, url, o.SourceUrl); },
            [url](T& o, const TSessionReader& r, const QString& s) { o.SourceUrl = r.ReadString(s, url); },
            [](const T& a, const T& b) { return a.SourceUrl == b.SourceUrl; })
            .ComparedWhen([](const T& o) { return OneToOne(o) && !o.SourceUrl.isEmpty(); }),
    };
    return keys;
}

void TFileSourceOptions::SetDownloader(TDownloadFunc downloader) { Downloader() = std::move(downloader); }

bool TFileSourceOptions::AwaitsDownload() const { return !SourceUrl.isEmpty(); }

void TFileSourceOptions::DownloadForRun() {
    if (AwaitsDownload())
        Download();
}

// Changes nothing and raises at the first problem, so it can run before any transfer. Entries of
// kept without a path are passed over; the role of the matching entry goes into the message.
void TFileSourceOptions::CheckDownloadTarget(const QString& sessionFile, const QList<TRunFile>& kept) const {
    if (!AwaitsDownload())
        return;
    const QString in = sessionFile.isEmpty()
                           ? QString()
                           : QStringLiteral(" in session file \"") + QFileInfo(sessionFile).absoluteFilePath() + u'"';
    if (GetFileName().trimmed().isEmpty())
        throw Exception(QStringLiteral("SourceUrl ") + UrlForLog(SourceUrl) +
                        QStringLiteral(" is set, but SourceFile names no file to download it into") + in + u'.');
    // Made absolute so that a relative SourceFile can be compared with the kept paths.
    const QString target = QFileInfo(GetFileName()).absoluteFilePath();
    for (const TRunFile& file : kept)
        if (!file.Path.isEmpty() && SameFilePath(target, file.Path))
            throw Exception(QStringLiteral("The download of ") + UrlForLog(SourceUrl) +
                            QStringLiteral(" would replace ") + file.Role + QStringLiteral(" \"") + file.Path +
                            QStringLiteral("\": set SourceFile") + in + QStringLiteral(" to another file."));
}

// A failure is held as text until "End download" is logged, then raised again under one common
// prefix.
void TFileSourceOptions::Download() {
    TLogger* log = TLog::GetLogger(QStringLiteral("cmdline"));
    log->Info(QStringLiteral("Start download"));
    log->Info(QStringLiteral("From ") + UrlForLog(SourceUrl));
    log->Info(QStringLiteral("To ") + GetFileName());
    QString message;
    try {
        if (Downloader()) {
            Downloader()(SourceUrl, GetFileName());
        } else {
            // Declared before the downloader, which is given its address, so that it is destroyed
            // after it.
            TMockProgressMonitor monitor;
            TFileDownloader downloader;
            downloader.SetProgressMonitor(&monitor);
            downloader.SetExpectedData(DownloadedData());
            downloader.Download(SourceUrl, GetFileName());
        }
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    log->Info(QStringLiteral("End download"));
    if (!message.isEmpty())
        throw Exception(QStringLiteral("Download exception: ") + message);
}

// The reader must already exist and be a TFileReader, since the two file-name settings belong to
// that class.
TDataReader* TFileSourceOptions::ApplyToReader() {
    auto* reader = CheckedCast<TFileReader>(Reader(), QStringLiteral("TDataReader"));
    reader->SetFileNameAsColumn(WithFileNameColumn);
    reader->SetWithoutExt(FileNameWithoutExt);
    return reader;
}

// All columns are selected before the selected names are asked for, so that the names go with the
// positions built here: three columns give 0, 1 and 2.
void TFileSourceOptions::RefreshTableStruct() {
    SelectAllColumns();
    QList<int> columns;
    for (qsizetype i = 0; i < ColumnNames.size(); ++i)
        columns.append(static_cast<int>(i));
    FillTableStruct(GetSelectedColumnNames(), columns);
}

QString TFileSourceOptions::GetSourceText() const { return SourceUrl.isEmpty() ? FileName : SourceUrl; }

// Keeps the extension, unlike the ItemName that SetFileName stores.
QString TFileSourceOptions::GetItemName() const {
    return FileNameBytes::Shown(FileNamePart(FileNameBytes::OriginalPath(GetFileName())));
}

// The parameter name is compared without case; names other than "url" are ignored.
void TFileSourceOptions::SetSourceParam(const QString& name, const QString& value) {
    if (name.toLower() == QStringLiteral("url"))
        SourceUrl = value;
}

QString TFileSourceOptions::GetSourceParam(const QString& name) const {
    const QString n = name.toLower();
    if (n == QStringLiteral("url"))
        return SourceUrl;
    if (n == QStringLiteral("datafile"))
        return FileName;
    return QString();
}

// FileName, DisplayName and ItemName belong together, so a new path should come through here. Only
// the last extension is dropped: "a.b.csv" is shown as "a.b".
void TFileSourceOptions::SetFileName(const QString& text) {
    FileName = text;
    // A stand-in link of a name that is not UTF-8 is known by its original name.
    DisplayName = FileNameBytes::Shown(QFileInfo(FileNamePart(FileNameBytes::OriginalPath(text))).completeBaseName());
    ItemName = DisplayName;
}
