// A session whose source is a web address, run from the command line against a
// local server: a compressed body converts as text, a failure names the
// address, and a download never replaces the session, the workspace, the log
// or the destination.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/DownloadServerFixture.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

class Downloads : public TDownloadServerTest {
protected:
    TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Source = Dir.File(QStringLiteral("in.csv"));
    QString Dest = Dir.File(QStringLiteral("out.csv"));
};
}  // namespace

TEST_F(Downloads, ACompressedBodyConvertsAndAFailureNamesTheAddress) {
    struct Case {
        const char* Path;
        int Exit;
        QStringList Records;  // of the destination
        const char* Says;     // in the log and on standard error
    } cases[] = {
        {"/gzip", 0, {R"(["id", "name"])", R"(["1", "O'Neil"])", R"(["2", "Zoë"])"}, ""},
        {"/missing", 1, {}, "Download exception: Cannot download %U: HTTP/1.1 404 File not found"},
        {"/short", 1, {}, "Download exception: Cannot download %U: transfer closed with 973 bytes remaining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        QFile::remove(Dest);
        QFile::remove(Log);
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), Server->Url(QLatin1String(c.Path)));
        WriteSession(Session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        EXPECT_EQ(r.ExitCode, c.Exit) << Text(Log).toStdString();
        EXPECT_EQ(CsvRecords(Dest), c.Records);
        const QString says = QString::fromUtf8(c.Says).replace(QStringLiteral("%U"), Server->Url(c.Path));
        EXPECT_TRUE(Text(Log).contains(says)) << Text(Log).toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(says)) << r.StdErr.toStdString();
    }
}

TEST_F(Downloads, ADownloadNeverReplacesAFileTheRunKeeps) {
    const QString workspace = Dir.File(QStringLiteral("all.txt"));
    struct Case {
        const char* Name;
        QString Target;  // SourceFile
        bool ByWorkspace;
        QString Says;
    } cases[] = {
        {"the session", Session, false, QStringLiteral("would replace the session file \"") + Session},
        {"the destination", Dest, false, QStringLiteral("would replace the destination file \"") + Dest},
        {"the session's log", Dir.File(QStringLiteral("session.log")), false,
         QStringLiteral("would replace the log file \"") + Dir.File(QStringLiteral("session.log"))},
        {"the workspace", workspace, true, QStringLiteral("would replace the workspace file \"") + workspace},
        {"no file", QString(), false, QStringLiteral(" is set, but SourceFile names no file to download it into")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto keys = CsvSessionKeys(c.Target, Dest);
        Set(keys, QStringLiteral("SourceUrl"), Server->Url(QStringLiteral("/data.csv")));
        Set(keys, QStringLiteral("LogFile"), Dir.File(QStringLiteral("session.log")));
        WriteSession(Session, keys);
        testsupport::WriteBytes(Dest, "old output\r\n");
        testsupport::WriteBytes(Dir.File(QStringLiteral("session.log")), "old log\r\n");
        testsupport::WriteBytes(workspace, Session.toUtf8() + "\r\n");
        const QByteArray session = ReadBytes(Session);
        const QStringList before = Server->Requests();
        const QString run =
            c.ByWorkspace ? QStringLiteral("workspace=") + workspace : QStringLiteral("session=") + Session;
        const auto r = Quorlane({run, QStringLiteral("logfile=") + Log});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(c.Says)) << r.StdErr.toStdString();
        // Refused before asking the server; every file as it was, no backup made.
        EXPECT_EQ(Server->Requests(), before);
        EXPECT_EQ(ReadBytes(Session), session);
        EXPECT_EQ(ReadBytes(Dest), QByteArray("old output\r\n"));
        EXPECT_EQ(ReadBytes(Dir.File(QStringLiteral("session.log"))), QByteArray("old log\r\n"));
        EXPECT_EQ(ReadBytes(workspace), Session.toUtf8() + "\r\n");
        EXPECT_TRUE(QDir(Dir.Path()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
    }
}

// A body cut inside its compressed stream, or an HTML page (a login page) in
// place of the text, CSV or JSON the session reads, fails the run naming the
// address; the source file keeps what it held and nothing is converted.
TEST_F(Downloads, ACutBodyOrAnHtmlPageLeavesTheSourceFileAsItWas) {
    const QString page =
        QStringLiteral("the server answered with an HTML page (Content-Type: text/html; charset=utf-8), not the ");
    struct Case {
        const char* Type;
        const char* Path;
        QString Says;
    } cases[] = {
        {"Csv", "/cut/gzip", QStringLiteral("the body was cut short: its gzip stream does not end")},
        {"Csv", "/cut/deflate", QStringLiteral("the body was cut short: its deflate stream does not end")},
        {"Csv", "/cut/br", QStringLiteral("the body was cut short: its br stream does not end")},
        {"Csv", "/login", page + QStringLiteral("text data the source reads")},
        {"Txt", "/login", page + QStringLiteral("text data the source reads")},
        {"Json", "/login", page + QStringLiteral("JSON data the source reads")},
    };
    const QByteArray held = "id,name\r\n7,kept\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + c.Path);
        testsupport::WriteBytes(Source, held);
        QFile::remove(Dest);
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceType"), QLatin1String(c.Type));
        Set(keys, QStringLiteral("SourceUrl"), Server->Url(QLatin1String(c.Path)));
        WriteSession(Session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        if (r.StdErr.contains("501 No brotli encoder"))
            continue;  // the server has no br encoder on this machine
        EXPECT_EQ(r.ExitCode, 1);
        const QString says = QStringLiteral("Download exception: Cannot download ") + Server->Url(c.Path) +
                             QStringLiteral(": ") + c.Says;
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(says)) << r.StdErr.toStdString();
        EXPECT_TRUE(Text(Log).contains(says)) << Text(Log).toStdString();
        EXPECT_EQ(ReadBytes(Source), held);
        EXPECT_FALSE(QFile::exists(Dest));
        EXPECT_TRUE(QDir(Dir.Path()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
    }
}

// The character set the answer declares decides where no byte-order mark does
// (SourceEncodingName Auto Detect); one nobody knows fails, naming it.
TEST_F(Downloads, TheDeclaredCharacterSetDecidesWhereNoByteOrderMarkDoes) {
    struct Case {
        const char* Path;
        int Exit;
        const char* Name;  // the value converted; empty when the run fails
        const char* Says;  // in the log
    } cases[] = {
        {"/declared/Shift_JIS/shift_jis", 0, "日本語", ""},
        {"/declared/KOI8-R/koi8_r", 0, "Привет", ""},
        {"/declared/q-koi8-r/koi8_r", 0, "Привет", ""},
        {"/declared/utf-16le/utf-16-le", 0, "Zoë", ""},
        {"/declared/Shift_JIS/utf-8-sig", 0, "日本語", ""},
        {"/declared/x-nobody-knows/koi8_r", 1, "", "The server declared the character set \"x-nobody-knows\" for \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        QFile::remove(Dest);
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), Server->Url(QLatin1String(c.Path)));
        Set(keys, QStringLiteral("SourceEncodingName"), QStringLiteral("Auto Detect"));
        WriteSession(Session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        EXPECT_EQ(r.ExitCode, c.Exit) << Text(Log).toStdString();
        if (c.Exit == 0) {
            EXPECT_EQ(
                CsvRecords(Dest),
                (QStringList{R"(["id", "name"])", QStringLiteral("[\"1\", \"%1\"]").arg(QString::fromUtf8(c.Name))}));
        }
        EXPECT_TRUE(Text(Log).contains(QString::fromUtf8(c.Says))) << Text(Log).toStdString();
    }
}
