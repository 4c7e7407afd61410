// A download read as the character set its answer declares, checked against
// Python's strict decoder of the same bytes: every record Python reads
// reaches the destination as Python reads it, and a record holding a byte the
// set cannot decode goes to the bad-row file, the log naming its column and
// the set (the run exits 1). The label of an answer does not tell data from
// an HTML page: its body does.
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/DownloadServerFixture.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

class DownloadCharsets : public TDownloadServerTest {
protected:
    // The address at which the local server answers these bytes under the Content-Type.
    static QString Served(const QByteArray& body, const QString& contentType) {
        return Server->Url(QStringLiteral("/bytes/") + QString::fromLatin1(body.toHex()) + QStringLiteral("?type=") +
                           QString::fromLatin1(QUrl::toPercentEncoding(contentType)));
    }

    TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QString Source = Dir.File(QStringLiteral("in.csv"));
    QString Dest = Dir.File(QStringLiteral("out.csv"));
    QString Bad = Dir.File(QStringLiteral("in_bad.txt"));
};

// Python's strict reading of the bytes in the codec: the records of the text
// (one JSON array each) when it decodes whole; else, line by line, the records
// of the lines that decode, and "refused" for each that does not.
QStringList PythonRecords(const QByteArray& body, const char* codec) {
    const QString out = Python(QStringLiteral("import csv, io, json, sys\n"
                                              "data, codec = bytes.fromhex(sys.argv[1]), sys.argv[2]\n"
                                              "def records(text):\n"
                                              "    for r in csv.reader(io.StringIO(text, newline='')):\n"
                                              "        print(json.dumps(r, ensure_ascii=False))\n"
                                              "try:\n"
                                              "    records(data.decode(codec))\n"
                                              "except UnicodeDecodeError:\n"
                                              "    for line in data.split(b'\\n'):\n"
                                              "        try:\n"
                                              "            records(line.decode(codec))\n"
                                              "        except UnicodeDecodeError:\n"
                                              "            print('refused')\n"),
                               {QString::fromLatin1(body.toHex()), QLatin1String(codec)});
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

QByteArray Encoded(const QString& text, const char* pythonCodec) {
    return QByteArray::fromHex(Python(QStringLiteral("import sys\n"
                                                     "print(sys.argv[1].encode(sys.argv[2]).hex())\n"),
                                      {text, QLatin1String(pythonCodec)})
                                   .toLatin1());
}

}  // namespace

// Each body, under the Content-Type given and "Auto Detect", converts as
// Python's strict decoder reads it; a line Python refuses is a record in the
// bad-row file, and the log names its column and the declared set.
TEST_F(DownloadCharsets, TheDeclaredSetReadsAsPythonReadsIt) {
    struct Case {
        const char* Name;
        const char* ContentType;
        const char* Codec;  // Python's codec of the bytes: how they must read
        QByteArray Body;
        const char* Column;  // that the log names for a refused record
    };
    const QString records = QStringLiteral("id,name,city\r\n1,Bob,Paris\r\n2,Ann,Rome\r\n");
    const QString letters = QStringLiteral("id,name\r\n1,Zoë\r\n2,Łódź\r\n");
    const Case cases[] = {
        {"utf-16 without a mark, little-endian", "text/csv; charset=utf-16", "utf-16", Encoded(records, "utf-16-le"),
         ""},
        {"utf-16 without a mark, letters beyond ASCII", "text/csv; charset=UTF-16", "utf-16",
         Encoded(letters, "utf-16-le"), ""},
        {"utf-16 with a big-endian mark", "text/csv; charset=utf-16", "utf-16", Encoded(letters, "utf-16"), ""},
        {"UTF-8 bytes labelled us-ascii", "text/csv; charset=us-ascii", "ascii",
         "id,name\r\n1,ok\r\n2,caf\xc3\xa9\r\n3,M\xc3\xbcller\r\n4,fine\r\n", "column 1 [name]"},
        {"windows-1252 bytes labelled Shift_JIS", "text/csv; charset=Shift_JIS", "shift_jis",
         "id,name\r\n1,M\xfcller\r\n2,fine\r\n", "column 1 [name]"},
        {"windows-1252 bytes labelled EUC-JP", "text/csv; charset=EUC-JP", "euc_jp", "id,name\r\n1,ok\r\n2,caf\xe9\r\n",
         "column 1 [name]"},
        {"windows-1252 bytes labelled utf-8", "text/csv; charset=utf-8", "utf-8", "id,name\r\n1,Zo\xeb\r\n2,fine\r\n",
         "column 1 [name]"},
        {"a byte windows-1252 leaves unassigned", "text/csv; charset=windows-1252", "cp1252",
         "id,name\r\n1,\x81x\r\n2,\x80 5\r\n", "column 1 [name]"},
        {"Shift_JIS ASCII: a backslash and a tilde", "text/csv; charset=Shift_JIS", "shift_jis",
         Encoded(QStringLiteral("id,path\r\n1,C:\\temp\\~a\r\n2,日本\r\n"), "shift_jis"), ""},
        {"EUC-JP from JIS X 0212", "text/csv; charset=euc-jp", "euc_jp", "id,name\r\n1,\x8f\xa2\xb7\r\n", ""},
        {"EUC-KR", "text/csv; charset=EUC-KR", "euc_kr", Encoded(QStringLiteral("id,city\r\n1,서울\r\n"), "euc_kr"),
         ""},
        {"EUC-KR past Python's table", "text/csv; charset=EUC-KR", "euc_kr", "id,name\r\n1,\xa2\xe8\r\n",
         "column 1 [name]"},
        {"ISO-2022-JP", "text/csv; charset=ISO-2022-JP", "iso2022_jp",
         Encoded(QStringLiteral("id,name\r\n1,日本語\r\n2,abc\r\n"), "iso2022_jp"), ""},
        {"data labelled text/html", "text/html; charset=utf-8", "utf-8", letters.toUtf8(), ""},
        {"data labelled text/html without a set", "text/html", "utf-8", letters.toUtf8(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Dest);
        QFile::remove(Bad);
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), Served(c.Body, QLatin1String(c.ContentType)));
        Set(keys, QStringLiteral("SourceEncodingName"), QStringLiteral("Auto Detect"));
        WriteSession(Session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        const QStringList python = PythonRecords(c.Body, c.Codec);
        ASSERT_FALSE(python.isEmpty());
        QStringList kept = python;
        const qsizetype refused = kept.removeAll(QStringLiteral("refused"));
        EXPECT_EQ(CsvRecords(Dest), kept) << Text(Log).toStdString();
        EXPECT_EQ(r.ExitCode, refused ? 1 : 0) << Text(Log).toStdString();
        // The bad-row file: the header, then each record refused.
        EXPECT_EQ(CsvRecords(Bad).size(), refused ? refused + 1 : 0) << Text(Log).toStdString();
        if (refused) {
            const QString charset = QString::fromLatin1(c.ContentType).section(u'=', 1);
            EXPECT_TRUE(Text(Log).contains(QStringLiteral("The value of ") + QLatin1String(c.Column) +
                                           QStringLiteral(" holds the byte 0x")))
                << Text(Log).toStdString();
            EXPECT_TRUE(Text(Log).contains(QStringLiteral("which the character set \"") + charset +
                                           QStringLiteral("\" that the server declared cannot decode")))
                << Text(Log).toStdString();
        }
    }
}

// A header line whose bytes the declared set cannot decode names no column:
// the item fails naming the byte and its offset, and nothing is written.
TEST_F(DownloadCharsets, AHeaderTheSetCannotDecodeFailsTheItem) {
    auto keys = CsvSessionKeys(Source, Dest);
    Set(keys, QStringLiteral("SourceUrl"),
        Served("id,na\xefve\r\n1,x\r\n", QStringLiteral("text/csv; charset=us-ascii")));
    Set(keys, QStringLiteral("SourceEncodingName"), QStringLiteral("Auto Detect"));
    WriteSession(Session, keys);
    const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(
        QStringLiteral("The header line holds the byte 0xEF at offset 5 of \"") + Source +
        QStringLiteral("\", which the character set \"us-ascii\" that the server declared cannot decode")))
        << r.StdErr.toStdString();
    EXPECT_FALSE(QFile::exists(Dest));
}

// An HTML page is told by its body whatever its label says, and an answer
// with no content (204) is no file: both fail naming what came, and the
// source file keeps what it held, with no backup made.
TEST_F(DownloadCharsets, AnHtmlPageOrNoContentLeavesTheSourceFileAsItWas) {
    struct Case {
        const char* Name;
        QString Url;
        QString Says;
    } cases[] = {
        {"a page labelled text/csv",
         Served(" \r\n<!doctype HTML>\n<html><body>Sign in</body></html>", QStringLiteral("text/csv")),
         QStringLiteral("the server answered with an HTML page (Content-Type: text/csv), not the text data")},
        {"a page with a mark and a comment, no label",
         Served("\xef\xbb\xbf<!-- login -->\n<html lang=\"en\"><p>Sign in</p></html>", QString()),
         QStringLiteral("the server answered with an HTML page, not the text data")},
        {"204 No Content", Server->Url(QStringLiteral("/no-content")), QStringLiteral(": HTTP/1.1 204 No Content")},
    };
    const QByteArray held = "id,name\r\n7,kept\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::WriteBytes(Source, held);
        auto keys = CsvSessionKeys(Source, Dest);
        Set(keys, QStringLiteral("SourceUrl"), c.Url);
        WriteSession(Session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(c.Says)) << r.StdErr.toStdString();
        EXPECT_EQ(ReadBytes(Source), held);
        EXPECT_FALSE(QFile::exists(Dest));
        EXPECT_TRUE(QDir(Dir.Path()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
    }
}
