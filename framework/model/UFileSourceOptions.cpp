#include "framework/model/UFileSourceOptions.h"

#include <QFile>
#include <QFileInfo>

#include "framework/core/ULog.h"
#include "framework/core/URunMode.h"
#include "framework/engine/UFileDownloader.h"
#include "framework/engine/UFileReader.h"
#include "framework/model/USessionValues.h"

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
    if (!SourceUrl.isEmpty() && !TSideEffectFreeLoad::Active() && (!IsWindowMode() || !QFile::exists(FileName)))
        Download();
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
            TFileDownloader downloader;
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
    auto* reader = CheckedCast<TFileReader>(FReader.get(), QStringLiteral("TDataReader"));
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

QString TFileSourceOptions::GetItemName() const { return FileNamePart(GetFileName()); }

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
    DisplayName = QFileInfo(FileNamePart(text)).completeBaseName();
    ItemName = DisplayName;
}
