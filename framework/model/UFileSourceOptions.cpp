#include "framework/model/UFileSourceOptions.h"

#include <QFile>
#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UMockProgressMonitor.h"
#include "framework/core/URunFiles.h"
#include "framework/core/UTimeUtil.h"
#include "framework/core/URunMode.h"
#include "framework/core/UStringUtil.h"
#include "framework/engine/UFileDownloader.h"
#include "framework/engine/UFileReader.h"
#include "framework/model/USessionValues.h"
#include "platform/UFileNameBytes.h"

namespace {
TFileSourceOptions::TDownloadFunc& Downloader() {
    static TFileSourceOptions::TDownloadFunc downloader;
    return downloader;
}

std::function<bool()>& WindowModeQuery() {
    static std::function<bool()> query;
    return query;
}

bool IsWindowMode() { return WindowModeQuery() ? WindowModeQuery()() : RunMode::IsGUI(); }

// The file name part after the last "/" or "\".
QString FileNamePart(const QString& path) {
    const qsizetype i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(i + 1);
}

bool OneToOne(const TFileSourceOptions& o) { return o.SetType == QLatin1String("SetType1To1"); }

// The files that a download into the source file must never replace: the
// session, the destination and the log it names, and the files the command
// line keeps for the run.
QList<TRunFile> FilesKeptFromDownload(const QString& sessionFile, const QString& section) {
    QList<TRunFile> kept = {{QStringLiteral("the session file"), sessionFile}};
    const TSessionReader r(sessionFile);
    const QString roles[][2] = {{QStringLiteral("DestFile"), QStringLiteral("the destination file")},
                                {QStringLiteral("LogFile"), QStringLiteral("the log file")}};
    for (const auto& role : roles)
        if (const QString value = ExpandDateMacros(r.ReadString(section, role[0]).trimmed()); !value.isEmpty())
            kept.append({role[1], QFileInfo(value).absoluteFilePath()});
    return kept + CurrentRunFiles();
}

// Only a one-to-one source names its file (a set's file is chosen per item);
// a downloaded source is known by its URL, not by the file it lands in. Which
// of the two counts is decided by the first object compared.
}  // namespace

const TOptionKeys<TFileSourceOptions>& TFileSourceOptions::KeyTable() {
    using T = TFileSourceOptions;
    const QString file = QStringLiteral("SourceFile");
    const QString url = QStringLiteral("SourceUrl");
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            file, TKeyForm::Text,
            [file](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, file, o.FileName); },
            [file](T& o, const TSessionReader& r, const QString& s) {
                o.SetFileName(r.ReadString(s, file));
                if (o.FileName.isEmpty())
                    o.SetFileName(r.ReadString(s, QStringLiteral("DataFile")));
            },
            [](const T& a, const T& b) { return a.GetFileName() == b.GetFileName(); })
            .ComparedWhen([](const T& o) { return OneToOne(o) && o.SourceUrl.isEmpty(); }),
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

void TFileSourceOptions::SetWindowModeQuery(std::function<bool()> query) { WindowModeQuery() = std::move(query); }

void TFileSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TKeyedOptions::LoadFromFile(fileName, section);
    if (!SourceUrl.isEmpty() && !TSideEffectFreeLoad::Active() && (!IsWindowMode() || !QFile::exists(FileName))) {
        CheckDownloadTarget(fileName, section);
        Download();
    }
}

void TFileSourceOptions::CheckDownloadTarget(const QString& sessionFile, const QString& section) const {
    const QString in =
        QStringLiteral(" in session file \"") + QFileInfo(sessionFile).absoluteFilePath() + QStringLiteral("\"");
    if (FileName.trimmed().isEmpty())
        throw Exception(QStringLiteral("SourceUrl ") + UrlForLog(SourceUrl) +
                        QStringLiteral(" is set, but SourceFile names no file to download it into") + in + u'.');
    const QString target = QFileInfo(FileName).absoluteFilePath();
    for (const TRunFile& kept : FilesKeptFromDownload(sessionFile, section))
        if (SameFilePath(target, kept.Path))
            throw Exception(QStringLiteral("The download of ") + UrlForLog(SourceUrl) +
                            QStringLiteral(" would replace ") + kept.Role + QStringLiteral(" \"") + kept.Path +
                            QStringLiteral("\": set SourceFile") + in + QStringLiteral(" to another file."));
}

void TFileSourceOptions::Download() {
    TLogger* log = TLog::GetLogger(QStringLiteral("cmdline"));
    log->Info(QStringLiteral("Start download"));
    log->Info(QStringLiteral("From ") + UrlForLog(SourceUrl));
    log->Info(QStringLiteral("To ") + FileName);
    QString message;
    try {
        if (Downloader()) {
            Downloader()(SourceUrl, FileName);
        } else {
            TMockProgressMonitor monitor;
            TFileDownloader downloader;
            downloader.SetProgressMonitor(&monitor);
            downloader.SetExpectedData(DownloadedData());
            downloader.Download(SourceUrl, FileName);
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

TDataReader* TFileSourceOptions::ApplyToReader() {
    auto* reader = CheckedCast<TFileReader>(Reader(), QStringLiteral("TDataReader"));
    reader->SetFileNameAsColumn(WithFileNameColumn);
    reader->SetWithoutExt(FileNameWithoutExt);
    return reader;
}

void TFileSourceOptions::RefreshTableStruct() {
    SelectAllColumns();
    QList<int> columns;
    for (qsizetype i = 0; i < ColumnNames.size(); ++i)
        columns.append(static_cast<int>(i));
    FillTableStruct(GetSelectedColumnNames(), columns);
}

QString TFileSourceOptions::GetSourceText() const { return SourceUrl.isEmpty() ? FileName : SourceUrl; }

QString TFileSourceOptions::GetItemName() const {
    return FileNameBytes::Shown(FileNamePart(FileNameBytes::OriginalPath(GetFileName())));
}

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

void TFileSourceOptions::SetFileName(const QString& text) {
    FileName = text;
    // A stand-in link of a name that is not UTF-8 is known by its original name.
    DisplayName = FileNameBytes::Shown(QFileInfo(FileNamePart(FileNameBytes::OriginalPath(text))).completeBaseName());
    ItemName = DisplayName;
}
