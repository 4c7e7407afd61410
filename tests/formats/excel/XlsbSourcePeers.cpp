// Binary workbooks (.xlsb) as Excel sources from the command line: written at
// test time by SheetJS (the fixture ss_xlsb_peers_make), checked against
// SheetJS's own reading, the same book written as .xlsx and read natively,
// and LibreOffice's CSV export.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "support/E2ESupport.h"
#include "support/Peers.h"
#include "tests/formats/excel/XlsbPeerSheets.h"

using namespace e2e;

namespace {

using xlsbpeers::Peer;
using xlsbpeers::Sheets;

QString Json(const QStringList& row) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(row)).toJson(QJsonDocument::Compact));
}

// The CSV's records in the compact form of Json(), whatever spacing the
// reading side prints.
QStringList Records(const QString& csv) {
    QStringList out;
    for (const QString& r : CsvRecords(csv))
        out.append(QString::fromUtf8(QJsonDocument::fromJson(r.toUtf8()).toJson(QJsonDocument::Compact)));
    return out;
}

// The rows of a sheet as SheetJS read it, each in the form of Json().
QStringList PeerRows(const QJsonObject& sheet) {
    QStringList out;
    for (const QStringList& r : xlsbpeers::Grid(sheet))
        out.append(Json(r));
    return out;
}

struct Job {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    void FromExcel(const QString& book, const QString& sheet, bool header, const QString& csv) {
        Keys = CsvSessionKeys(book, csv);
        Set(Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("Sheet"), sheet);
        Set(Keys, QStringLiteral("Header"), header ? QStringLiteral("-1") : QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestHeader"), header ? QStringLiteral("-1") : QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestQuotedNumber"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

}  // namespace

// From the command line, each sheet of a binary workbook (inline or shared
// strings) becomes CSV whose records are SheetJS's reading of the sheet.
TEST(XlsbSource, CommandLineSheetsAsSheetJsReadsThem) {
    for (const QString& book : {QStringLiteral("inline"), QStringLiteral("shared")}) {
        const QJsonArray sheets = Sheets(book);
        ASSERT_EQ(sheets.size(), 5);
        for (const QString& name : {QStringLiteral("Data"), QStringLiteral("Wide Sheet$"), QStringLiteral("narrow")}) {
            SCOPED_TRACE((book + QLatin1Char('/') + name).toStdString());
            QJsonObject peer;
            for (const QJsonValue& s : sheets)
                if (s[QLatin1String("name")].toString().compare(QString(name).remove(QLatin1Char('$')),
                                                                Qt::CaseInsensitive) == 0)
                    peer = s.toObject();
            Job job;
            const QString csv = job.Dir.File(QStringLiteral("out.csv"));
            job.FromExcel(Peer(book + QStringLiteral(".xlsb")), name, false, csv);
            ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
            EXPECT_EQ(Records(csv), PeerRows(peer));
        }
    }
}

// "ALL" sheets of different widths with a header row each: every data row
// once, its values under the columns of their header names (a name the
// sheets before lack is added after the others), the empty sheet left out.
TEST(XlsbSource, AllSheetsOfDifferentWidths) {
    Job job;
    const QString csv = job.Dir.File(QStringLiteral("all.csv"));
    job.FromExcel(Peer(QStringLiteral("inline.xlsb")), QStringLiteral("ALL"), true, csv);
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    const QStringList records = Records(csv);
    QStringList names;
    QHash<QString, QList<int>> byName;
    QList<QPair<QList<int>, QJsonArray>> rowsWithMap;
    const QJsonArray sheets = Sheets(QStringLiteral("inline"));
    for (const QJsonValue& s : sheets) {
        const QStringList rows = PeerRows(s.toObject());
        if (rows.isEmpty())
            continue;
        const QJsonArray header = QJsonDocument::fromJson(rows[0].toUtf8()).array();
        QList<int> map;
        QHash<QString, int> seen;
        for (const QJsonValue& h : header) {
            const QString name = h.toString();
            const int occurrence = seen[name]++;
            QList<int>& same = byName[name];
            if (occurrence >= same.size()) {
                same.append(int(names.size()));
                names.append(name);
            }
            map.append(same[occurrence]);
        }
        for (int i = 1; i < rows.size(); ++i)
            rowsWithMap.append({map, QJsonDocument::fromJson(rows[i].toUtf8()).array()});
    }
    QStringList expected{Json(names)};
    for (const auto& [map, row] : rowsWithMap) {
        QStringList values(names.size());
        for (int c = 0; c < row.size() && c < map.size(); ++c)
            values[map[c]] = row[c].toString();
        expected.append(Json(values));
    }
    EXPECT_EQ(records, expected);
}

// The same book written by SheetJS as .xlsx (read natively) and as .xlsb
// (read through the table access) gives the same CSV, and that CSV is what
// LibreOffice exports from the .xlsb.
TEST(XlsbSource, SameAsNativeXlsxAndLibreOffice) {
    testsupport::TempDir lo;
    QProcess soffice;
    soffice.start(testsupport::PeersProgram(),
                  testsupport::SofficeArgs(
                      {QStringLiteral("-env:UserInstallation=file://") + lo.File(QStringLiteral("profile")),
                       QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                       QStringLiteral("--outdir"), lo.Path(), Peer(QStringLiteral("simple.xlsb"))}));
    ASSERT_TRUE(soffice.waitForFinished(600000) && soffice.exitStatus() == QProcess::NormalExit &&
                soffice.exitCode() == 0)
        << "soffice (LibreOffice Calc) is needed: " << soffice.readAllStandardError().toStdString();
    for (const QString& sheet : {QStringLiteral("First"), QStringLiteral("Second")}) {
        SCOPED_TRACE(sheet.toStdString());
        Job xlsb, xlsx;
        const QString a = xlsb.Dir.File(QStringLiteral("a.csv")), b = xlsx.Dir.File(QStringLiteral("b.csv"));
        xlsb.FromExcel(Peer(QStringLiteral("simple.xlsb")), sheet, true, a);
        xlsx.FromExcel(Peer(QStringLiteral("simple.xlsx")), sheet, true, b);
        ASSERT_EQ(xlsb.Run().ExitCode, 0) << Text(xlsb.Log).toStdString();
        ASSERT_EQ(xlsx.Run().ExitCode, 0) << Text(xlsx.Log).toStdString();
        const QStringList ours = CsvRecords(a);
        EXPECT_GE(ours.size(), 2);
        EXPECT_EQ(ours, CsvRecords(b));
        const QString loCsv = lo.File(QStringLiteral("simple-") + sheet + QStringLiteral(".csv"));
        ASSERT_TRUE(QFile::exists(loCsv)) << "LibreOffice wrote no CSV";
        EXPECT_EQ(ours, CsvRecords(loCsv));
    }
}

// A file that neither access reads fails with the table access's reason and
// the file's name; nothing is written.
TEST(XlsbSource, UnreadableFilesFailWithTheFileName) {
    testsupport::TempDir dir;
    QFile simple(Peer(QStringLiteral("simple.xlsb")));
    ASSERT_TRUE(simple.open(QIODevice::ReadOnly));
    const QByteArray book = simple.readAll();
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
        const char* BeforeName = ". Excel file: ";
    } cases[] = {
        {"cut.xlsb", book.left(book.size() / 3), "is not a binary workbook package"},
        {"text.xls", QByteArray("id,name\n1,a\n"), "is not a binary workbook package"},
        {"empty.xlsx", QByteArray(), "The file is empty", ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File(QString::fromLatin1(c.Name));
        testsupport::WriteBytes(file, c.Bytes);
        Job job;
        const QString csv = job.Dir.File(QStringLiteral("out.csv"));
        job.FromExcel(file, QStringLiteral("Sheet1"), false, csv);
        EXPECT_NE(job.Run().ExitCode, 0);
        const QString log = Text(job.Log);
        EXPECT_TRUE(log.contains(QLatin1String(c.Reason)) && log.contains(QString::fromLatin1(c.BeforeName) + file))
            << log.toStdString();
        EXPECT_FALSE(QFile::exists(csv) && !CsvRecords(csv).isEmpty());
    }
}
