/*
 * Builds https addresses from the configured host and fetches short texts from them. Url yields an
 * empty text when no host is set, so callers must check for that before making a request. Settings
 * are read anew on each call, so a change takes effect without a restart.
 */
#include "framework/core/UMakerServer.h"

#include <QByteArray>

#include "common/src/base/UException.h"
#include "platform/USettingsStore.h"

namespace MakerServer {

QString ProductKey() { return QStringLiteral("Software\\Velmorra\\Quorlane"); }

QString Host() { return SettingsStore::ReadString(ProductKey(), QStringLiteral("MakerHost")).trimmed(); }

QString CaFile() { return SettingsStore::ReadString(ProductKey(), QStringLiteral("CaFile")).trimmed(); }

QString Url(const QString& path) {
    QString host = Host();
    if (host.isEmpty())
        return {};
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        if (host.left(scheme).compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("The maker's server must be an https address: ") + host);
        // Skips the three characters of "://": after "https" the separator is at 5, so the host
        // starts at 8.
        host = host.mid(scheme + 3);
    }
    // Trailing slashes go because one is added before the path; a host made only of slashes ends
    // up empty and counts as not set.
    while (host.endsWith(u'/'))
        host.chop(1);
    if (host.isEmpty())
        return {};
    return QStringLiteral("https://") + host + u'/' + path;
}

HttpClient::TRequest NewRequest(const QString& url) {
    HttpClient::TRequest request;
    request.Url = url;
    request.UserAgent = QStringLiteral("Quorlane");
    request.HttpsOnly = true;
    request.CaFile = CaFile();
    request.ConnectTimeout = 10;
    request.TotalTimeout = 60;
    request.MaxRedirects = 3;
    return request;
}

QString HttpGetText(const QString& url, std::function<bool()> isStopped) {
    HttpClient::TRequest request = NewRequest(url);
    request.IsStopped = std::move(isStopped);
    QByteArray body;
    request.OnData = [&body](const char* data, qint64 size) {
        // The check comes before the append, so body never grows past 1048576 bytes; a block that
        // would pass the limit is refused whole.
        if (body.size() + size > 1024 * 1024)
            return false;  // a version text is a few bytes
        body.append(data, qsizetype(size));
        return true;
    };
    const HttpClient::TResult result = HttpClient::Get(request);
    if (!result.Ok)
        throw Exception(result.Error);
    if (result.StatusCode != 200)
        return {};
    return QString::fromUtf8(body);
}

}  // namespace MakerServer

QString ExtractUrlFileName(const QString& url) {
    const qsizetype slash = url.lastIndexOf(u'/');
    // An address ending in "/" gives an empty name, and a query stays attached: "a/b.zip?x=1"
    // gives "b.zip?x=1".
    return slash < 0 ? url : url.mid(slash + 1);
}
