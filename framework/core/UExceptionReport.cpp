/*
 * Collects an error report as an ordered list of named fields, posts the list as a form and
 * prepares the server's reply for showing. Each value enters through TReportFields::Set, which
 * masks secrets before storing, so the display and the post both work from masked text. Since Set
 * also removes a field given an empty value, the filling functions need no separate way to leave
 * one out.
 */
#include "framework/core/UExceptionReport.h"

#include <QUrl>

#include "common/src/base/UException.h"
#include "framework/core/UMakerServer.h"
#include "framework/core/UVersionUtil.h"
#include "framework/core/USystemUtil.h"
#include "platform/USecretMask.h"

void TReportFields::Set(const QString& name, const QString& text) {
    // What the report shows and sends holds no secret of an address.
    const QString value = MaskSecrets(text);
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->first != name)
            continue;
        // Emptiness is judged after masking. Erasing invalidates the iterator, so the loop must be
        // left at once; names are unique in the list, so no second match is missed.
        if (value.isEmpty())
            FItems.erase(it);
        else
            it->second = value;
        return;
    }
    if (!value.isEmpty())
        FItems.emplace_back(name, value);
}

// Set stores no empty values, so an empty answer means that the field is absent.
QString TReportFields::Value(const QString& name) const {
    for (const auto& [n, v] : FItems)
        if (n == name)
            return v;
    return {};
}

bool TReportFields::Has(const QString& name) const {
    for (const auto& item : FItems)
        if (item.first == name)
            return true;
    return false;
}

QStringList TReportFields::Names() const {
    QStringList names;
    for (const auto& item : FItems)
        names << item.first;
    return names;
}

namespace ExceptionReport {

// The tests are case-sensitive and the two prefixes come first: a message that begins with "Access
// violation" and also mentions UniDAC is shown as "Memory Error".
QString ShownText(const QString& message) {
    if (message.startsWith(QLatin1String("Assertion failure")))
        return QStringLiteral("Assertion failure");
    if (message.startsWith(QLatin1String("Access violation")))
        return QStringLiteral("Memory Error");
    if (message.contains(QLatin1String("UniDAC")))
        return QStringLiteral("Database Error");
    return message;
}

// A value that comes out empty leaves no field. An empty message therefore gives no "msg", while
// "info" is still set because of its fixed text.
void FillFields(TReportFields& fields, const QString& message, const QString& systemInfo, const TOfficeFacts& facts) {
    fields.Set(QStringLiteral("app_name"), QStringLiteral("Quorlane"));
    fields.Set(QStringLiteral("os_version"), OSVersionText());
    fields.Set(QStringLiteral("app_version"), AppVersionLabel());
    fields.Set(QStringLiteral("access_version"), facts.Access.ReportText());
    fields.Set(QStringLiteral("excel_version"), facts.Excel.ReportText());
    fields.Set(QStringLiteral("info"),
               QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\nSystem Info: ") + systemInfo);
    fields.Set(QStringLiteral("msg"), message);
}

QString ApplyOfficeHint(TReportFields& fields, const QString& message, const QString& logText,
                        const TOfficeFacts& facts) {
    TOfficeVersionSolution solution(facts);
    // The log text is searched only when the message gives no hint. When neither does, the fields
    // stay untouched.
    if (!solution.Solve(message) && !solution.Solve(logText))
        return QString();
    fields.Set(QStringLiteral("keyword"), solution.Keyword);
    return solution.Solution;
}

void SetScreenshotField(TReportFields& fields, bool include, const QString& path) {
    fields.Set(QStringLiteral("screenshot"), include ? path : QString());
}

void SetLogField(TReportFields& fields, bool include, const QString& logText) {
    fields.Set(QStringLiteral("log"), include ? logText : QString());
}

QString ScreenshotContentType(const QString& path) {
    const QString lower = path.toLower();
    if (lower.contains(QLatin1String("jpg")))
        return QStringLiteral("mime/jpeg");
    if (lower.contains(QLatin1String("gif")))
        return QStringLiteral("mime/gif");
    if (lower.contains(QLatin1String("png")))
        return QStringLiteral("mime/png");
    return {};
}

QString Post(const TReportFields& fields) {
    const QString url = MakerServer::Url(QStringLiteral("report_exception.php"));
    if (url.isEmpty())
        throw Exception(QStringLiteral("No report server is set (the setting MakerHost is empty)."));
    return Post(fields, url);
}

QString Post(const TReportFields& fields, const QString& url) {
    std::vector<HttpClient::TFormPart> parts;
    for (const auto& [name, value] : fields.Items()) {
        HttpClient::TFormPart part;
        part.Name = name;
        // For a screenshot field the value is a file path, so the part names the file; the other
        // fields send their value itself as UTF-8.
        if (name.toLower().contains(QLatin1String("screenshot"))) {
            part.FilePath = value;
            part.ContentType = ScreenshotContentType(value);
        } else {
            part.Text = value.toUtf8();
        }
        parts.push_back(std::move(part));
    }
    HttpClient::TRequest request = MakerServer::NewRequest(url);
    QByteArray body;
    // The callback writes into the local body by reference, so the request must not be used after
    // this function returns. The size is tested before appending, which keeps the body within 8
    // MiB.
    request.OnData = [&body](const char* data, qint64 size) {
        if (body.size() + size > 8 * 1024 * 1024)
            return false;
        body.append(data, qsizetype(size));
        return true;
    };
    const HttpClient::TResult result = HttpClient::PostForm(request, parts);
    // A failed request and an unwelcome answer are told apart: a finished request with status 404
    // passes this test and raises below, with the status line or, where that is empty, "HTTP error
    // 404".
    if (!result.Ok)
        throw Exception(result.Error);
    if (result.StatusCode < 200 || result.StatusCode >= 300)
        throw Exception(result.StatusLine.isEmpty() ? QStringLiteral("HTTP error ") + QString::number(result.StatusCode)
                                                    : result.StatusLine);
    return QString::fromUtf8(body);
}

QString ReplyDocument(const QString& reply) {
    const QString text = reply.trimmed();
    if (text.startsWith(QLatin1String("<html>")))
        return text;
    return QStringLiteral("<html>") + text;
}

// The scheme is compared in lower case. A relative link such as "page.html" has no scheme and is
// refused, as is an address without a host.
bool IsOpenableLink(const QString& url) {
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

}  // namespace ExceptionReport
