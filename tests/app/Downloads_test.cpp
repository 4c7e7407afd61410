// A session whose source is a web address, run from the command line against a
// local server: a compressed body converts as text, a failure names the
// address without its secrets, a download happens only once the session's
// values are checked, keeps the file it replaces as ".bak", and never replaces
// the session, the workspace, the log or the destination.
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

// A body cut inside its compressed stream, a part of the file that was never
// asked for (206), or an HTML page (a login page) in place of the data of any
// source type, fails the run naming the address; the source file keeps what
// it held and nothing is converted.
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
        {"Csv", "/partial", QStringLiteral("HTTP/1.1 206 Partial Content")},
        {"Xml", "/login", page + QStringLiteral("XML data the source reads")},
        {"Xml", "/xhtml",
         QStringLiteral("the server answered with an HTML page (Content-Type: application/xhtml+xml), not the XML "
                        "data the source reads")},
        {"Rdf", "/xhtml",
         QStringLiteral("the server answered with an HTML page (Content-Type: application/xhtml+xml), not the RDF "
                        "data the source reads")},
        {"Ini", "/login", page + QStringLiteral("INI data the source reads")},
        {"Excel", "/login", page + QStringLiteral("workbook data the source reads")},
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

// Loading a session only reads it: a value that is wrong fails the run before
// the server is asked, and the source file keeps what it held: a number, an
// encoding name, or a setting of the destination that no run can write with.
TEST_F(Downloads, AWrongValueFailsBeforeAnythingIsFetched) {
    struct Case {
        QList<QPair<QString, QString>> Keys;  // besides the CSV session's
        const char* Says;                     // on standard error
    } cases[] = {
        {{{"LoadRows", "abc"}}, "LoadRows"},
        {{{"ErrorsToAllow", "many"}}, "ErrorsToAllow"},
        {{{"Columns", "2|x"}}, "Columns"},
        {{{"SourceEncodingName", "UTF8"}}, "Unknown source encoding \"UTF8\" for SourceEncodingName"},
        {{{"Encoding", "UTF8x"}}, "Unknown encoding name \"UTF8x\" for Encoding"},
        {{{"DestDelimiter", ""}}, "is empty: the values would run together."},
        {{{"DestFile", ""}}, "No output file name"},
        {{{"DestType", "Sql"}, {"DestDBType", "Nope"}, {"DestTable", "t"}}, "Can not find class type: UNopeDBHelper"},
        {{{"DestType", "Sql"}, {"DestDBType", "SQLite"}, {"DestTable", ""}}, "has no table name (DestTable)"},
    };
    const QByteArray held = "id,name\r\n7,kept\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        testsupport::WriteBytes(Source, held);
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), Server->Url(QStringLiteral("/data.csv")));
        for (const auto& [key, value] : c.Keys)
            Set(keys, key, value);
        WriteSession(Session, keys);
        const QStringList before = Server->Requests();
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(QString::fromUtf8(c.Says))) << r.StdErr.toStdString();
        EXPECT_EQ(Server->Requests(), before);
        EXPECT_EQ(ReadBytes(Source), held);
        EXPECT_FALSE(QFile::exists(Source + QStringLiteral(".bak")));
        EXPECT_FALSE(QFile::exists(Dest));
    }
}

// A download replaces the source file as every write of the program does: the
// file it replaces stays beside it as ".bak", the one before that gives way.
TEST_F(Downloads, ADownloadKeepsTheFileItReplacesAsBak) {
    const QByteArray held = "id,name\r\n7,kept\r\n";
    testsupport::WriteBytes(Source, held);
    auto keys = CsvSessionKeys(Source, Dest);
    Set(keys, QStringLiteral("SourceUrl"), Server->Url(QStringLiteral("/data.csv")));
    WriteSession(Session, keys);
    for (const QByteArray& bak : {held, QByteArray("id,name\r\n1,O'Neil\r\n2,Zo\xc3\xab\r\n")}) {
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        EXPECT_EQ(CsvRecords(Dest), (QStringList{R"(["id", "name"])", R"(["1", "O'Neil"])", R"(["2", "Zoë"])"}));
        EXPECT_EQ(ReadBytes(Source + QStringLiteral(".bak")), bak);
    }
}

// Every line that names the item names the address without its user name,
// password or token: a column that is not there, a record the destination
// cannot hold, a destination that cannot be written, a failed download; on
// standard error, in the run log and in the exception log.
TEST_F(Downloads, NoMessageNamesTheAddressWithItsSecrets) {
    struct Case {
        const char* Name;
        const char* Path;
        QList<QPair<QString, QString>> Keys;  // besides the CSV session's
        const char* Says;                     // %U: the address as people see it
    } cases[] = {
        {"a column error", "/data.csv", {{"Columns", "9"}}, "Failed item: %U"},
        {"a record not converted", "/wide.csv", {{"Encoding", "ANSI"}}, "Failed: %U: 1 records not converted"},
        {"a failed write", "/data.csv", {{"DestFile", Dir.File(QStringLiteral("blocker/out.csv"))}}, "Failed item: %U"},
        {"a failed download", "/missing", {}, "Cannot download %U: HTTP/1.1 404 File not found"},
    };
    testsupport::WriteBytes(Dir.File(QStringLiteral("blocker")), "a file, not a folder");
    const QString home = Dir.File(QStringLiteral("home"));
    const QString exceptionLog = home + QStringLiteral("/data/quorlane/exception.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Log);
        QFile::remove(exceptionLog);
        const QString plain = Server->Url(QLatin1String(c.Path));
        const QString secret =
            QString(plain).replace(QStringLiteral("http://"), QStringLiteral("http://alice:S3cret@")) +
            QStringLiteral("?token=T0k3nX&page=2");
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), secret);
        for (const auto& [key, value] : c.Keys)
            Set(keys, key, value);
        WriteSession(Session, keys);
        testsupport::RunOptions options;
        options.Home = home;
        const auto r =
            testsupport::RunQuorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log}, options);
        EXPECT_EQ(r.ExitCode, 1);
        const QString says =
            QString::fromUtf8(c.Says).replace(QStringLiteral("%U"), plain + QStringLiteral("?token=***&page=2"));
        const QString err = QString::fromUtf8(r.StdErr);
        EXPECT_TRUE(err.contains(says) || Text(Log).contains(says)) << err.toStdString() << Text(Log).toStdString();
        for (const QString& said : {err, Text(Log), Text(exceptionLog)})
            for (const char* hidden : {"alice", "S3cret", "T0k3nX"})
                EXPECT_FALSE(said.contains(QLatin1String(hidden))) << hidden << "\n" << said.toStdString();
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

// Every form of an address (slashes left out or doubled, backslashes, no
// scheme) and every secret name: what a transfer would send as the login is
// never shown, nor a secret item's value, on standard error, in the run log or
// in the exception log. The forms the download refuses are named as the
// address is shown; the one it takes sends the login it hides (the server
// sees it).
TEST_F(Downloads, NoFormOfAnAddressShowsItsSecrets) {
    const QString host = Server->Url(QString()).mid(7);  // 127.0.0.1:<port>
    struct Case {
        const char* Name;
        const char* Address;  // %H: the server's host and port
        int Exit;
        const char* Says;  // in the run log
        QStringList Logins;
    } cases[] = {
        {"three slashes, downloaded",
         "http:///alice:S3cretX9@%H/data.csv?token=T0kX9",
         0,
         "From http:///%H/data.csv?token=***",
         {"alice:S3cretX9"}},
        {"one slash",
         "http:/alice:S3cretX9@%H/data.csv",
         1,
         "Only http and https URLs can be downloaded: http:/%H/data.csv",
         {}},
        {"no scheme",
         "%H/data.csv?api_key=KX9",
         1,
         "Only http and https URLs can be downloaded: %H/data.csv?api_key=***",
         {}},
        {"backslashes",
         "http:\\\\alice:S3cretX9@%H/data.csv",
         1,
         "Only http and https URLs can be downloaded: %H/data.csv",
         {}},
        {"short secret names and a fragment",
         "http://%H/data.csv?pw=aX9&jwt=bX9&sid=cX9&otp=dX9#access_token=eX9",
         0,
         "From http://%H/data.csv?pw=***&jwt=***&sid=***&otp=***#access_token=***",
         {}},
        {"a path parameter",
         "http://%H/app;jsessionid=fX9/data.csv",
         1,
         "Cannot download http://%H/app;jsessionid=***/data.csv: HTTP/1.1 404",
         {}},
    };
    const QString home = Dir.File(QStringLiteral("home"));
    const QString exceptionLog = home + QStringLiteral("/data/quorlane/exception.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Log);
        QFile::remove(exceptionLog);
        QFile::remove(Source);
        const QStringList loginsBefore = Server->Logins();
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), QString::fromUtf8(c.Address).replace(QStringLiteral("%H"), host));
        WriteSession(Session, keys);
        testsupport::RunOptions options;
        options.Home = home;
        const auto r =
            testsupport::RunQuorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log}, options);
        const QString err = QString::fromUtf8(r.StdErr);
        EXPECT_EQ(r.ExitCode, c.Exit) << err.toStdString();
        const QString says = QString::fromUtf8(c.Says).replace(QStringLiteral("%H"), host);
        EXPECT_TRUE(Text(Log).contains(says)) << Text(Log).toStdString();
        EXPECT_EQ(Server->Logins().mid(loginsBefore.size()), c.Logins);
        for (const QString& said : {err, Text(Log), Text(exceptionLog)}) {
            EXPECT_FALSE(said.contains(QLatin1String("X9"))) << said.toStdString();
            EXPECT_FALSE(said.contains(QLatin1String("alice"))) << said.toStdString();
        }
    }
}
