/*
 * Runs the downloader against a local HTTP server whose paths each act out one behaviour:
 * redirects, chunked or compressed bodies, errors, cut or stalled transfers and HTML pages. A
 * download writes to Target, reports to a recording monitor and raises an exception on failure,
 * which the fixture turns into a message to compare. The rule checked throughout is that the
 * target changes only after a whole, acceptable body: a failure leaves the old file, its backup
 * and the directory as they were. Stopping works through an idle hook that runs while the transfer
 * is in progress. The last test checks the recognition of HTML pages without a server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "common/src/base/UException.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/engine/UFileDownloader.h"
#include "support/DownloadServerFixture.h"
#include "support/TestSupport.h"

namespace {
// Records what the downloader shows.
class RecordingMonitor : public TProgressMonitor {
    QUORLANE_CLASS(RecordingMonitor)
public:
    void SetTotal(int count) override { Total = count; }
    void Progress(int count) override { Counts.push_back(count); }
    void Finish(int count) override { Finished = count; }
    // Assigning a fresh monitor puts the recorded fields back to their starting values, so results
    // of an earlier download cannot satisfy a later check.
    void Reset() override { *this = RecordingMonitor(); }
    void SetNotifyText(const QString&) override {}
    void SetMessageText(const QString& text) override { Message = text; }
    // Copies the four recorded fields and leaves the base class part of the monitor untouched.
    RecordingMonitor& operator=(const RecordingMonitor& o) {
        Total = o.Total;
        Counts = o.Counts;
        Finished = o.Finished;
        Message = o.Message;
        return *this;
    }
    // Starts at -2, and Finished at -1, values no test expects, so a missing SetTotal or Finish
    // call shows up.
    int Total = -2;
    std::vector<int> Counts;
    int Finished = -1;
    QString Message;
};

class FileDownloaderTest : public TDownloadServerTest {
protected:
    static QString Url(const char* path) { return Server->Url(QString::fromLatin1(path)); }

    // The message of the exception the download raises (empty when none).
    QString DownloadError(const char* path) {
        try {
            Downloader.Download(Url(path), Target);
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

    testsupport::TempDir Dir;
    // The fixture does not create the "down" directory; each test makes it before downloading.
    // Keeping it apart from Dir lets the directory listings show exactly what the downloader left
    // behind.
    QString Target = Dir.File("down/data.csv");
    RecordingMonitor Monitor;
    // Declared after Monitor and so destroyed before it: the downloader holds a pointer to the
    // monitor.
    TFileDownloader Downloader;
};
}  // namespace

TEST_F(FileDownloaderTest, KnownSizeAndRedirect) {
    QDir().mkpath(Dir.File("down"));
    Downloader.SetProgressMonitor(&Monitor);
    for (const char* path : {"/data.csv", "/redirect", "/hops/4"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DownloadError(path), QString());
        EXPECT_EQ(testsupport::ReadBytes(Target), QByteArray("id,name\r\n1,O'Neil\r\n2,Zo\xc3\xab\r\n"));
        // Counted in bytes, not characters: the lines take 9, 10 and 8 bytes, the last one because
        // the letter after "Zo" is two bytes in UTF-8. The redirected downloads must report the
        // length of the final body as well.
        EXPECT_EQ(Downloader.ContentLength(), 27);
        EXPECT_EQ(Monitor.Total, 27);
        EXPECT_EQ(Monitor.Counts.back(), 27);
        EXPECT_EQ(Monitor.Finished, 27);
        EXPECT_EQ(Monitor.Message, "Download Complete.");
    }
    // No temporary file is left; the file each download replaced is the backup.
    EXPECT_EQ(QDir(Dir.File("down")).entryList(QDir::Files), (QStringList{"data.csv", "data.csv.bak"}));
    EXPECT_EQ(DownloadError("/agent"), QString());
    // This path answers with the User-Agent header it received, so the saved file shows what the
    // downloader sent.
    EXPECT_EQ(testsupport::ReadBytes(Target), TFileDownloader::UserAgent().toUtf8());
}

TEST_F(FileDownloaderTest, ChunkedBodyShowsMadeUpProgress) {
    QDir().mkpath(Dir.File("down"));
    Downloader.SetProgressMonitor(&Monitor);
    EXPECT_EQ(DownloadError("/chunked"), QString());
    // A chunked body announces no length, so progress runs on a made-up scale of 100. The steps
    // are multiples of 5 from 5 to 95, and the full 100 is left to Finish, so the display cannot
    // look complete while data may still come.
    EXPECT_EQ(Monitor.Total, 100);
    ASSERT_FALSE(Monitor.Counts.empty());
    EXPECT_EQ(Monitor.Counts.front(), 5);
    for (int c : Monitor.Counts)
        EXPECT_TRUE(c >= 5 && c <= 95 && c % 5 == 0) << c;
    EXPECT_EQ(Monitor.Finished, 100);
    EXPECT_EQ(Monitor.Message, "Download Complete.");
    EXPECT_TRUE(testsupport::ReadBytes(Target).endsWith("line 24\r\n"));
}

TEST_F(FileDownloaderTest, FailuresNameTheAddressAndLeaveTheTargetAlone) {
    QDir().mkpath(Dir.File("down"));
    testsupport::WriteBytes(Target, "previous");
    Downloader.SetProgressMonitor(&Monitor);
    // With a limit of 3 the five hops fail, while the four hops in the redirect test pass under
    // the default limit.
    Downloader.SetMaxRedirects(3);
    struct Case {
        const char* Path;
        const char* MessagePart;
    };
    // Each part is looked for without regard to case. The ftp entry shows that the scheme is
    // checked again on a redirect, not just on the address first given.
    const Case cases[] = {
        {"/missing", "404"},
        {"/error", "500"},
        {"/redirect-ftp", "ftp"},
        {"/loop", "redirect"},
        {"/hops/5", "redirect"},
        {"/short", "bytes remaining"},  // announced 1000 bytes, sent 27
        {"/squashed", "content encoding"},
        {"/partial", "HTTP/1.1 206 Partial Content"},  // a part, never asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString message = DownloadError(c.Path);
        // The message names the address that was asked for, also when the failure came after one
        // or more redirects.
        EXPECT_TRUE(message.startsWith("Cannot download " + Url(c.Path) + ": ")) << message.toStdString();
        EXPECT_TRUE(message.contains(c.MessagePart, Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_EQ(Monitor.Message, "Download Failed.");
        EXPECT_EQ(testsupport::ReadBytes(Target), QByteArray("previous"));
    }
    try {
        // A scheme other than http or https gets its own message, without the "Cannot download"
        // beginning that a failed transfer has.
        Downloader.Download("file:///etc/passwd", Target);
        ADD_FAILURE() << "a file URL was fetched";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Only http and https URLs"));
    }
    // The address is named without its password.
    const QString secret = Url("/missing").replace("http://", "http://ann:s3cret@");
    try {
        Downloader.Download(secret, Target);
        ADD_FAILURE() << "a missing file was fetched";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Cannot download " + Url("/missing"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("s3cret"));
    }
    // After ten failed downloads there is neither a temporary file nor a backup: the backup is
    // made when a new file takes the target's place, not when a download starts.
    EXPECT_EQ(QDir(Dir.File("down")).entryList(QDir::Files), QStringList{"data.csv"});
}

TEST_F(FileDownloaderTest, ACompressedBodyIsSavedDecoded) {
    QDir().mkpath(Dir.File("down"));
    Downloader.SetProgressMonitor(&Monitor);
    EXPECT_EQ(DownloadError("/gzip"), QString());
    EXPECT_EQ(testsupport::ReadBytes(Target), QByteArray("id,name\r\n1,O'Neil\r\n2,Zo\xc3\xab\r\n"));
    // The announced length counts the compressed bytes: the progress is made up.
    EXPECT_EQ(Monitor.Total, 100);
    EXPECT_EQ(Monitor.Finished, 100);
    EXPECT_EQ(Monitor.Message, "Download Complete.");
}

// A server that stops sending fails the download after the stall timeout
// (60 seconds unless set), and Stop ends the download meanwhile.
TEST_F(FileDownloaderTest, AStalledServerFailsOrIsStopped) {
    QDir().mkpath(Dir.File("down"));
    // One second keeps the test short; the waiting downloader below keeps the default, so there it
    // is Stop that ends the wait.
    Downloader.SetStallTimeout(1);
    const QString message = DownloadError("/stall");
    EXPECT_EQ(message, "Cannot download " + Url("/stall") + ": no data received for 1 seconds");
    EXPECT_TRUE(QDir(Dir.File("down")).entryList(QDir::Files).isEmpty());

    TFileDownloader waiting;  // the default stall timeout
    waiting.SetProgressMonitor(&Monitor);
    // The first downloader was given no monitor, so Counts is still empty here and fills once this
    // download reports progress. Waiting for that makes Stop act on a running transfer, and the
    // Stopped check keeps it from being called again at each idle turn.
    waiting.SetIdleHook([&] {
        if (!Monitor.Counts.empty() && !waiting.Stopped())
            waiting.Stop();
    });
    try {
        waiting.Download(Url("/stall"), Target);
        ADD_FAILURE() << "the stalled download was not stopped";
    } catch (const Exception& e) {
        // Stopping has its own fixed message without the address, which tells a caller that it was
        // a request and not a failed transfer.
        EXPECT_EQ(e.Message(), "Download Stopped.");
    }
    EXPECT_TRUE(QDir(Dir.File("down")).entryList(QDir::Files).isEmpty());
}

TEST_F(FileDownloaderTest, StopAbortsAndLeavesNoFile) {
    Downloader.SetProgressMonitor(&Monitor);
    // Waits for the first progress count, so the stop falls in the middle of the body rather than
    // before the connection.
    Downloader.SetIdleHook([this] {
        if (!Monitor.Counts.empty() && !Downloader.Stopped())
            Downloader.Stop();
    });
    QDir().mkpath(Dir.File("down"));
    EXPECT_EQ(DownloadError("/slow"), "Download Stopped.");
    EXPECT_EQ(Monitor.Message, "Download Stopped.");
    // A stopped download sets the progress back to 0.
    EXPECT_EQ(Monitor.Counts.back(), 0);
    EXPECT_TRUE(QDir(Dir.File("down")).entryList(QDir::Files).isEmpty());
}

TEST_F(FileDownloaderTest, TotalTimeout) {
    QDir().mkpath(Dir.File("down"));
    // The server does send data on this path, as the stop test shows, so it is the limit set here
    // that ends the download and not the stall timeout.
    Downloader.SetTimeouts(5, 1);
    const QString message = DownloadError("/slow");
    EXPECT_TRUE(message.contains("timed out", Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_TRUE(QDir(Dir.File("down")).entryList(QDir::Files).isEmpty());
}

// Every encoding offered is saved decoded, byte for byte the body sent plainly
// (two gzip members in a row, zero bytes after the last, a bare deflate stream
// included); a compressed stream that does not end, or that has other bytes
// after its end, fails, and the target stays as it was.
TEST_F(FileDownloaderTest, ACompressedBodyIsWholeOrFails) {
    QDir().mkpath(Dir.File("down"));
    // The plain download is the reference for the loop below, so the test gives up at once if it
    // fails or, by the line count, is incomplete.
    ASSERT_EQ(DownloadError("/big.csv"), QString());
    const QByteArray plain = testsupport::ReadBytes(Target);
    ASSERT_EQ(plain.count('\n'), 20001);
    for (const char* kind : {"gzip", "deflate", "raw-deflate", "gzip-members", "gzip-padded", "br"}) {
        SCOPED_TRACE(kind);
        const QString path = QStringLiteral("/whole/") + QLatin1String(kind);
        const QString message = DownloadError(path.toLatin1().constData());
        // The server answers 501 when it cannot produce brotli, which says nothing about the
        // downloader.
        if (message.contains("501 No brotli encoder"))
            continue;  // no encoder on this machine: nothing to serve
        EXPECT_EQ(message, QString());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies, over 20000 lines
        // each, on a mismatch.
        EXPECT_TRUE(testsupport::ReadBytes(Target) == plain);
    }
    struct Case {
        const char* Path;
        const char* Reason;
    };
    // The trailing case is the counterpart of "gzip-padded" above: zero bytes after the stream are
    // accepted, other bytes are refused.
    const Case cases[] = {
        {"/cut/gzip", "the body was cut short: its gzip stream does not end"},
        {"/cut/deflate", "the body was cut short: its deflate stream does not end"},
        {"/cut/br", "the body was cut short: its br stream does not end"},
        {"/trailing/gzip", "the body goes on after the end of its gzip stream"},
    };
    Downloader.SetProgressMonitor(&Monitor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        testsupport::WriteBytes(Target, "previous");
        const QString message = DownloadError(c.Path);
        if (message.contains("501 No brotli encoder"))
            continue;
        EXPECT_EQ(message, "Cannot download " + Url(c.Path) + ": " + c.Reason);
        EXPECT_EQ(Monitor.Message, "Download Failed.");
        EXPECT_EQ(testsupport::ReadBytes(Target), QByteArray("previous"));
        // The loop above replaced one plain file by another, which left a plain backup. A failed
        // download must not push "previous" into its place.
        EXPECT_TRUE(testsupport::ReadBytes(Target + ".bak") == plain);  // of the last whole download
        EXPECT_EQ(QDir(Dir.File("down")).entryList(QDir::Files), (QStringList{"data.csv", "data.csv.bak"}));
    }
}

// Every source refuses an HTML page answered in place of its data (a login
// page), also an XHTML one that is well-formed XML; the message names the kind
// of data the source type reads. A body of the data is kept, the file it
// replaces as ".bak".
TEST_F(FileDownloaderTest, AnHtmlPageInPlaceOfTheDataFails) {
    QDir().mkpath(Dir.File("down"));
    // Kind ends in a blank so that it fits into the message: "text " gives "not the text data",
    // and the empty kind of Other gives "not the data" without a double blank.
    struct Case {
        const char* Type;
        const char* Kind;
    } cases[] = {{"Txt", "text "}, {"Csv", "text "}, {"Tsv", "text "},       {"Json", "JSON "}, {"Xml", "XML "},
                 {"Rdf", "RDF "},  {"Ini", "INI "},  {"Excel", "workbook "}, {"Other", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        testsupport::WriteBytes(Target, "previous");
        const QString kind = TFileDownloader::DataOfSourceType(QLatin1String(c.Type));
        // DataOfSourceType returns the word without the blank, "text" for Txt, and an empty string
        // for a type it has no word for.
        EXPECT_EQ(kind.isEmpty() ? QString() : kind + u' ', QLatin1String(c.Kind));
        Downloader.SetExpectedData(kind);
        EXPECT_EQ(DownloadError("/login"), "Cannot download " + Url("/login") +
                                               ": the server answered with an HTML page (Content-Type: text/html; "
                                               "charset=utf-8), not the " +
                                               QLatin1String(c.Kind) + "data the source reads");
        EXPECT_EQ(DownloadError("/xhtml"), "Cannot download " + Url("/xhtml") +
                                               ": the server answered with an HTML page (Content-Type: "
                                               "application/xhtml+xml), not the " +
                                               QLatin1String(c.Kind) + "data the source reads");
        // Neither refused page may touch the target or create a backup; the good download that
        // follows does both.
        EXPECT_EQ(testsupport::ReadBytes(Target), QByteArray("previous"));
        EXPECT_FALSE(QFileInfo::exists(Target + ".bak"));
        EXPECT_EQ(DownloadError("/data.csv"), QString());  // text/csv
        EXPECT_TRUE(testsupport::ReadBytes(Target).startsWith("id,name\r\n"));
        EXPECT_EQ(testsupport::ReadBytes(Target + ".bak"), QByteArray("previous"));
        // Without this the next source type would find the old backup, and the check that a
        // refused page makes none would fail.
        QFile::remove(Target + ".bak");
    }
}

// A page is told by its first bytes, not by the label it came under: data
// that begins with a tag of its own, or names html later, is data.
TEST(FileDownloaderPages, AnHtmlPageIsToldByItsBody) {
    // Letter case, leading white space, a UTF-8 byte order mark, and an XML declaration with a
    // comment before the tag must not hide a page. The last entry is UTF-16 with its byte order
    // mark; it contains zero bytes, so its length is given outright: 2 for the mark and 6
    // characters of 2 bytes, 14 in all.
    const QByteArray pages[] = {
        "<!DOCTYPE html><html></html>",
        "  \r\n\t<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">",
        "\xef\xbb\xbf<html lang=\"en\">",
        "<?xml version=\"1.0\"?>\n<!-- sign in -->\n<html xmlns=\"http://www.w3.org/1999/xhtml\">",
        "<HEAD><title>Error</title>",
        "<body>\n",
        "<html>",
        QByteArray("\xff\xfe<\0h\0t\0m\0l\0>\0", 14),
    };
    for (const QByteArray& page : pages)
        EXPECT_TRUE(TFileDownloader::IsHtmlPage(page)) << page.toStdString();
    // The tag name has to match as a whole, so <htmldata> and <bodies/> are data. An unfinished
    // <html, a comment without an end and an empty body give too little to call them a page.
    const QByteArray data[] = {
        "id,name\r\n1,<html>\r\n",
        "{\"html\": \"<html>\"}",
        "<?xml version=\"1.0\"?><table><row>1</row></table>",
        "<htmldata><v>1</v></htmldata>",
        "<bodies/>",
        "<!-- a comment that does not end",
        "<html",
        "",
        "html,body\r\n",
    };
    for (const QByteArray& other : data)
        EXPECT_FALSE(TFileDownloader::IsHtmlPage(other)) << other.toStdString();
}
