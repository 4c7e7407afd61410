/*
 * Downloads a URL into a temporary replacement of the target and commits it after the answer has
 * passed its checks. Download hands HttpClient::Get callbacks that write each piece, keep the
 * first bytes for the HTML test and move the progress monitor. When Get returns, a stop is looked
 * at first, then a write error, the transfer result, the status code and the content. Stop merely
 * sets the atomic FStopped, which the client polls through IsStopped, so the transfer ends some
 * time after the call.
 */
#include "framework/engine/UFileDownloader.h"

#include <climits>
#include <cstring>

#include "framework/core/UBlockTextReader.h"
#include "framework/core/UConvertStatus.h"
#include "common/src/base/UException.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/core/UStringUtil.h"
#include "platform/UHttpClient.h"
#include "platform/USafeFile.h"
#include "platform/UStopSignals.h"

TFileDownloader::TFileDownloader() = default;

TFileDownloader::~TFileDownloader() = default;

QString TFileDownloader::UserAgent() {
    return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0");
}

QString TFileDownloader::DataOfSourceType(const QString& sourceType) {
    static const char* const kinds[][2] = {{"Txt", "text"}, {"Csv", "text"}, {"Tsv", "text"}, {"Json", "JSON"},
                                           {"Xml", "XML"},  {"Rdf", "RDF"},  {"Ini", "INI"},  {"Excel", "workbook"}};
    for (const auto& kind : kinds)
        if (sourceType.compare(QLatin1String(kind[0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(kind[1]);
    return QString();
}

QString TFileDownloader::CharsetOf(const QString& contentType) {
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Part 0 is the media type, so the parameters start at 1: text/csv; charset="utf-8" gives
    // utf-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString name = parts[i].section(QLatin1Char('='), 0, 0).trimmed();
        if (name.compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        // Takes everything after the first equals sign, so a value that contains another one stays
        // whole.
        QString value = parts[i].section(QLatin1Char('='), 1).trimmed();
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return QString();
}

bool TFileDownloader::IsHtmlPage(const QByteArray& head) {
    // The text of the first bytes: a UTF-16 mark's units as their low bytes.
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF")) {
        text.remove(0, 3);
    } else if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
        QByteArray units;
        // The low byte comes first after FF FE, at offsets 2, 4, 6, and second after FE FF, at
        // offsets 3, 5, 7.
        for (qsizetype i = text.startsWith("\xFF") ? 2 : 3; i < text.size(); i += 2)
            units += text[i];
        text = units;
    }
    // The page starts below are written in lower case, so the text has to be lowered before the
    // comparison.
    text = text.toLower();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    qsizetype at = 0;
    for (;;) {
        while (at < text.size() && blank(text[at]))
            ++at;
        // An XML declaration, a processing instruction or a comment may come first.
        const QByteArrayView rest = QByteArrayView(text).sliced(at);
        const char* end = rest.startsWith("<?") ? "?>" : rest.startsWith("<!--") ? "-->" : nullptr;
        if (!end)
            break;
        // The search begins two bytes in, so "<!-->" already counts as a closed comment.
        const qsizetype close = text.indexOf(end, at + 2);
        // The construct does not end within the bytes given, so no first element can be seen and
        // the body is not taken for a page.
        if (close < 0)
            return false;
        at = close + qsizetype(std::strlen(end));
    }
    // A page's first element, as a browser's sniffing takes it, its name ending there.
    for (const char* start : {"<!doctype html", "<html", "<head", "<body"}) {
        // The name must be followed by a blank, ">" or "/": "<head>" matches, "<header>" does not,
        // nor does text that ends right after the name.
        const qsizetype after = at + qsizetype(std::strlen(start));
        if (QByteArrayView(text).sliced(at).startsWith(start) && after < text.size() &&
            (blank(text[after]) || text[after] == '>' || text[after] == '/'))
            return true;
    }
    return false;
}

void TFileDownloader::SetTimeouts(int connectSeconds, int totalSeconds) {
    FConnectTimeout = connectSeconds;
    FTotalTimeout = totalSeconds;
}

void TFileDownloader::Stop() {
    // The flag is set before the monitor is touched, so a stop takes effect with no monitor
    // attached too.
    FStopped = true;
    if (FMonitor) {
        FMonitor->Progress(0);
        FMonitor->SetMessageText(QStringLiteral("Download Stopped."));
    }
}

void TFileDownloader::Idle() {
    if (FIdleHook)
        FIdleHook();
}

// Scales bytes down to the monitor's int range; the cap covers a body of unknown length or one
// longer than announced.
int TFileDownloader::MonitorCount(qint64 bytes) const { return int(qMin<qint64>(bytes / FScale, INT_MAX)); }

void TFileDownloader::TransferStarted(qint64 contentLength, bool lengthUnknown) {
    FContentLength = contentLength;
    FSizeKnown = !lengthUnknown && contentLength > 0;
    FScale = 1;
    // A length of 5368709120 bytes exceeds INT_MAX, so the scale becomes 1024 and the monitor's
    // total 5242880. Progress and Finish must go through the same scale to match that total.
    while (FSizeKnown && contentLength / FScale > INT_MAX)
        FScale *= 1024;
    if (FMonitor) {
        FMonitor->SetTotal(FSizeKnown ? MonitorCount(contentLength) : 100);
        FMonitor->StartTick = double(TickCount());
    }
}

void TFileDownloader::Received(qint64 bytesSoFar) {
    if (!FMonitor)
        return;
    if (FSizeKnown) {
        FMonitor->Progress(MonitorCount(bytesSoFar));
        return;
    }
    // With no known length the bar climbs in steps of 5 to 95, then cycles through 85, 90 and 95,
    // so it keeps moving without reaching the total of 100.
    if (FFakeProgress > 90)
        FFakeProgress = 80;
    FFakeProgress += 5;
    FMonitor->Progress(FFakeProgress);
}

void TFileDownloader::Download(const QString& url, const QString& targetFile) {
    // Clears what an earlier download left behind; a Stop made before this point is forgotten.
    FStopped = false;
    FFakeProgress = 0;
    FContentLength = -1;
    FSizeKnown = false;
    if (FMonitor)
        FMonitor->Reset();

    // Puts the failure on the monitor before throwing. It never returns, so the checks below need
    // no return after calling it or fail.
    auto raise = [this](const QString& message) {
        if (FMonitor) {
            FMonitor->Progress(0);
            FMonitor->SetMessageText(QStringLiteral("Download Failed."));
        }
        throw Exception(message);
    };
    auto fail = [&raise, &url](const QString& reason) {
        raise(QStringLiteral("Cannot download ") + UrlForLog(url) + QStringLiteral(": ") + reason);
    };

    const QString lower = url.trimmed().toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        raise(QStringLiteral("Only http and https URLs can be downloaded: ") + UrlForLog(url));

    // The file it replaces stays as "<target>.bak"; a link is written through only where the
    // system would follow it.
    try {
        // Called just for the error it may raise; the result is dropped. A target that cannot be
        // written thus fails before any request is made.
        WriteTargetOf(targetFile);
    } catch (const EFileError& e) {
        fail(e.Message());
    }
    TFileReplacement file(targetFile);
    try {
        file.Open();
    } catch (const EFileError& e) {
        fail(e.Message());
    }

    // The data callback changes these three by reference, so they are declared outside it and read
    // after Get returns.
    QString writeError;
    qint64 received = 0;
    QByteArray head;  // the body's first bytes, which tell an HTML page
    HttpClient::TRequest request;
    request.Url = url;
    request.UserAgent = UserAgent();
    request.ConnectTimeout = FConnectTimeout;
    request.TotalTimeout = FTotalTimeout;
    request.MaxRedirects = FMaxRedirects;
    request.StallTimeout = FStallTimeout;
    request.IsStopped = [this] { return FStopped.load() || StopSignals::Received() != 0; };
    request.OnStart = [this](qint64 length, bool lengthUnknown) { TransferStarted(length, lengthUnknown); };
    request.OnData = [&](const char* data, qint64 size) {
        try {
            file.Write(data, size);
        } catch (const EFileError& e) {
            // The reason is kept and raised once Get has returned, instead of throwing through the
            // client.
            writeError = e.Message();
            return false;
        }
        // Fills up to kHeadSize across pieces: two pieces of 3000 bytes add 3000 and then 1096.
        if (head.size() < kHeadSize)
            head.append(data, std::min<qint64>(size, kHeadSize - head.size()));
        received += size;
        Received(received);
        return true;
    };
    request.OnIdle = [this] { Idle(); };

    const HttpClient::TResult result = HttpClient::Get(request);

    // Tested before the result, so a stopped transfer is reported as stopped whatever error the
    // client gives for it.
    if (FStopped || StopSignals::Received() != 0) {
        file.Cancel();
        throw Exception(QStringLiteral("Download Stopped."));
    }
    // Comes before the result's own error, so the message names the file problem that broke off
    // the transfer.
    if (!writeError.isEmpty())
        fail(writeError);
    if (!result.Ok)
        fail(result.Error);
    const long code = result.StatusCode;
    // Only the whole file is kept: no range was asked for, so a 206 answer is a
    // part of it; 204 and 205 answers carry no file at all.
    if (code < 200 || code >= 300 || code == 206 || code == 204 || code == 205)
        fail(result.StatusLine.isEmpty() ? QStringLiteral("HTTP error ") + QString::number(code) : result.StatusLine);
    // A sign-in or error page answered in place of the data is no source of
    // any kind, whatever its label says (a script's data may come as text/html).
    if (IsHtmlPage(head))
        fail(QStringLiteral("the server answered with an HTML page") +
             (result.ContentType.isEmpty() ? QString()
                                           : QStringLiteral(" (Content-Type: ") + result.ContentType + u')') +
             QStringLiteral(", not the ") + (FExpectedData.isEmpty() ? QString() : FExpectedData + u' ') +
             QStringLiteral("data the source reads"));
    if (!result.Started)
        TransferStarted(0, false);  // an empty body
    // Until this point the target has not been replaced, so the failures above leave it as it was.
    try {
        file.Commit(true);
    } catch (const EFileError& e) {
        fail(e.Message());
    }
    // Recorded once the new file is in place; when the answer names no charset, an empty one is
    // passed.
    TBlockTextReader::SetDeclaredCharset(targetFile, CharsetOf(result.ContentType));
    if (FMonitor) {
        FMonitor->Finish(FSizeKnown ? MonitorCount(ContentLength()) : 100);
        FMonitor->SetMessageText(QStringLiteral("Download Complete."));
    }
}
