#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "framework/core/UOfficeVersionSolution.h"

// The error report for the maker, without any window: its fields, the text
// shown for a message, the post and the reply page.
class TReportFields {
public:
    // A field set again keeps its place; an empty value removes the field.
    // The value is kept as MaskSecrets gives it: nothing shown or sent holds
    // the secrets of an address.
    void Set(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    bool Has(const QString& name) const;
    QStringList Names() const;
    const std::vector<std::pair<QString, QString>>& Items() const { return FItems; }

private:
    std::vector<std::pair<QString, QString>> FItems;
};

namespace ExceptionReport {

// The text the dialog shows for a message: "Assertion failure", "Memory Error",
// "Database Error" for the kinds that say nothing to a person, else the message.
QString ShownText(const QString& message);
// app_name, os_version, app_version, access_version, excel_version, info, msg.
void FillFields(TReportFields& fields, const QString& message, const QString& systemInfo,
                const TOfficeFacts& facts = TOfficeFacts::Platform());
// Looks for an office hint in the message, else in the log text; when one is
// found, sets "keyword" and returns the hint to show (else empty).
QString ApplyOfficeHint(TReportFields& fields, const QString& message, const QString& logText,
                        const TOfficeFacts& facts = TOfficeFacts::Platform());
// "screenshot" when a path is given and it is to be included, else removed; the same for "log".
void SetScreenshotField(TReportFields& fields, bool include, const QString& path);
void SetLogField(TReportFields& fields, bool include, const QString& logText);
// The content type of a screenshot file by its name: "mime/jpeg", "mime/gif", "mime/png" or none.
QString ScreenshotContentType(const QString& path);
// Posts the fields to the report address of the maker's server; the reply's
// text. Raises when no server is set or the request fails.
QString Post(const TReportFields& fields);
QString Post(const TReportFields& fields, const QString& url);
// The reply as a document: trimmed, "<html>" in front unless it begins with it.
QString ReplyDocument(const QString& reply);
// Whether a link of the reply may be opened: http and https addresses only.
bool IsOpenableLink(const QString& url);

}  // namespace ExceptionReport
