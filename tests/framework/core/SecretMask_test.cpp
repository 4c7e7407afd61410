// The one masking rule for addresses: every form of an address loses what a
// transfer would send as its login (the address read as libcurl reads it),
// every secret item its value; and every sink of a line (the memory log of
// the viewer and the report, a log file, the report's fields) passes each
// line through it.
#include <gtest/gtest.h>

#include "framework/core/UExceptionReport.h"
#include "framework/core/UFileLogAppender.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/UStringUtil.h"
#include "support/TestSupport.h"

namespace {

struct TForm {
    const char* Name;
    const char* Address;
    const char* Shown;
};

// The secret values below all hold "X9" and the user names "alice" or "bob".
const TForm kForms[] = {
    {"user and password", "http://alice:S3cretX9@127.0.0.1:8795/data.csv?token=T0kX9&page=2",
     "http://127.0.0.1:8795/data.csv?token=***&page=2"},
    {"three slashes", "http:///alice:S3cretX9@127.0.0.1:8795/data.csv?token=T0kX9",
     "http:///127.0.0.1:8795/data.csv?token=***"},
    {"one slash", "http:/alice:S3cretX9@127.0.0.1:8795/data.csv", "http:/127.0.0.1:8795/data.csv"},
    // libcurl reads "http" as the user name and the rest up to "@" as the password.
    {"backslashes", "http:\\\\alice:S3cretX9@127.0.0.1:8795/data.csv", "127.0.0.1:8795/data.csv"},
    {"no scheme, a key", "reports.example.com/export.csv?api_key=KX9", "reports.example.com/export.csv?api_key=***"},
    {"no scheme, a login", "alice:S3cretX9@reports.example.com/export.csv", "reports.example.com/export.csv"},
    {"capitals", "HTTPS://Alice:S3cretX9@Host.Example/x", "HTTPS://Host.Example/x"},
    {"a percent-encoded password", "https://alice:p%40ssX9@host/x", "https://host/x"},
    {"a user alone", "https://alice@host/a?api_key=1X9&password=2X9&q=3",
     "https://host/a?api_key=***&password=***&q=3"},
    {"short secret names", "https://host/x?pw=aX9&jwt=eyJ.bX9&sid=cX9&otp=123X9&userPw=dX9&side=left&page=2",
     "https://host/x?pw=***&jwt=***&sid=***&otp=***&userPw=***&side=left&page=2"},
    {"a fragment", "https://host/cb#access_token=eX9&expires_in=3600",
     "https://host/cb#access_token=***&expires_in=3600"},
    {"a path parameter", "https://host/app;jsessionid=fX9/data.csv?x=1",
     "https://host/app;jsessionid=***/data.csv?x=1"},
    {"an encoded name", "https://host/x?api%5Fkey=gX9", "https://host/x?api%5Fkey=***"},
    {"an address in the query", "https://host/x?next=https://bob:B0bX9@other/y", "https://host/x?next=https://other/y"},
    {"no reading of it", "http://alice@bob:S3cretX9@host/x", "http://host/x"},
    {"a file", "/data/in.csv", "/data/in.csv"},
    {"a file with an at sign", "/home/bob/mail@home.csv", "/home/bob/mail@home.csv"},
};

bool HoldsSecret(const QString& text) {
    return text.contains(QLatin1String("X9")) || text.contains(QLatin1String("alice")) ||
           text.contains(QLatin1String("Alice"));
}

}  // namespace

TEST(SecretMask, EveryFormOfAnAddressLosesItsSecrets) {
    for (const TForm& f : kForms) {
        SCOPED_TRACE(f.Name);
        EXPECT_EQ(UrlForLog(QString::fromUtf8(f.Address)), QString::fromUtf8(f.Shown));
    }
}

// Lines as the program writes them: an address after a key (the run's
// recent session in the debug log), after a word, in double quotes, and two
// in one line. Each sink keeps the rest of the line.
TEST(SecretMask, EverySinkOfALineHidesThem) {
    testsupport::TempDir dir;
    for (const TForm& f : kForms) {
        SCOPED_TRACE(f.Name);
        const QString address = QString::fromUtf8(f.Address);
        const QString shown = QString::fromUtf8(f.Shown);
        const QString line =
            QStringLiteral("SourceUrl=%1\r\nFrom %1\r\nCannot download \"%1\": 404, see %1 again").arg(address);
        const QString expected =
            QStringLiteral("SourceUrl=%1\r\nFrom %1\r\nCannot download \"%1\": 404, see %1 again").arg(shown);
        TMemoryLogAppender memory;
        memory.Append(line);
        const QString file = dir.File(QStringLiteral("run.log"));
        QFile::remove(file);
        AppendLogLine(file, line);
        TReportFields fields;
        fields.Set(QStringLiteral("log"), line);
        const struct {
            const char* Road;
            QString Text;
        } roads[] = {
            {"the memory log", memory.Lines().value(0)},
            {"a log file", QString::fromUtf8(testsupport::ReadBytes(file))},
            {"the report", fields.Value(QStringLiteral("log"))},
        };
        for (const auto& r : roads) {
            SCOPED_TRACE(r.Road);
            EXPECT_FALSE(HoldsSecret(r.Text)) << r.Text.toStdString();
            const QString kept = QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
            EXPECT_TRUE(r.Text.contains(expected) || r.Text.contains(kept)) << r.Text.toStdString();
        }
    }
}
