// Excel sources and destinations from the command line over workbooks that
// other programs write at test time (LibreOffice, Gnumeric, openpyxl,
// xlsxwriter, exceljs, SheetJS; see excel_peers.py): every sheet reads as the
// producer's own reader shows it, and CSV written into .xlsx and .xls reads
// back alike in every reader.
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include "formats/excel/UExcelReader.h"
#include "support/E2ESupport.h"

using namespace e2e;

namespace {

const QString PeersDir = QStringLiteral(EXCEL_PEERS_DIR);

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
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    }
    void ToExcel(const QString& csv, const QString& book) {
        Keys = CsvSessionKeys(csv, book);
        Set(Keys, QStringLiteral("SourceMultiLine"), QStringLiteral("-1"));
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), QStringLiteral("Data"));
        Set(Keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
        Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return testsupport::RunQuorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log},
                                        QString(), 300000);
    }
};

QList<QStringList> Records(const QString& csv) {
    QList<QStringList> out;
    for (const QString& line : CsvRecords(csv)) {
        QStringList row;
        for (const QJsonValue& v : QJsonDocument::fromJson(line.toUtf8()).array())
            row << v.toString();
        out << row;
    }
    return out;
}

std::string Show(const QList<QStringList>& rows) {
    QString s;
    for (const QStringList& r : rows)
        s += QLatin1Char('[') + r.join(QStringLiteral("|")) + QStringLiteral("]\n");
    return s.toStdString();
}

// Every sheet's records under one header: a sheet's columns are matched to it
// by name (the n-th column of a name to the n-th of that name), and a name the
// sheets before it lack becomes a new column after the others.
QList<QStringList> AllSheets(const QList<QList<QStringList>>& sheets) {
    QStringList header;
    QList<QList<qsizetype>> columns;
    for (const auto& sheet : sheets) {
        QList<qsizetype> at;
        QHash<QString, int> seen;
        for (const QString& name : sheet.first()) {
            int nth = seen[name]++;
            qsizetype found = -1;
            for (qsizetype i = 0; i < header.size() && found < 0; ++i)
                if (header[i] == name && nth-- == 0)
                    found = i;
            if (found < 0) {
                found = header.size();
                header << name;
            }
            at << found;
        }
        columns << at;
    }
    QList<QStringList> out{header};
    for (qsizetype s = 0; s < sheets.size(); ++s)
        for (qsizetype r = 1; r < sheets[s].size(); ++r) {
            QStringList row(header.size());
            for (qsizetype c = 0; c < sheets[s][r].size() && c < columns[s].size(); ++c)
                row[columns[s][c]] = sheets[s][r][c];
            out << row;
        }
    return out;
}

bool RunScript(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(EXCEL_PEERS_SCRIPT)} + args);
    if (!p.waitForFinished(900000) || p.exitCode() != 0) {
        ADD_FAILURE() << "excel_peers.py failed (needs LibreOffice, Gnumeric, node with the npm packages of "
                         "scripts/install-test-peers.sh, python3-openpyxl, python3-xlrd): "
                      << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

}  // namespace

// Each producer's workbook, sheet by sheet and "ALL", against the producer's
// own reading: numbers, percents and dates as their formats show them. The
// sheets differ in width; an empty sheet is not listed.
TEST(ExcelProducers, SheetsReadAsTheProducerShowsThem) {
    const QDir books(PeersDir + QStringLiteral("/books"));
    const QStringList files = books.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 9) << "the peer workbooks are missing: " << files.join(u' ').toStdString();
    for (const QString& file : files) {
        const QString book = books.filePath(file);
        const QString expect = PeersDir + QStringLiteral("/expect/") + QFileInfo(file).completeBaseName() + u'/';
        const auto orders = Records(expect + QStringLiteral("Orders.csv"));
        const auto notes = Records(expect + QStringLiteral("Notes.csv"));
        const auto wide = Records(expect + QStringLiteral("Wide.csv"));
        ASSERT_EQ(orders.size(), 6) << file.toStdString();

        // The sheet list and the header guess, as the source page uses them.
        TAdaptiveExcelReader reader;
        reader.InitFile(book);
        reader.OpenWorkbook(book);
        EXPECT_EQ(reader.GetSheetNames(),
                  (QStringList{QStringLiteral("Orders"), QStringLiteral("Notes"), QStringLiteral("Wide")}))
            << file.toStdString();
        for (const auto& [sheet, guess] :
             {std::pair{"Orders", true}, {"notes$", true}, {"Wide", false}, {"ALL", true}}) {
            reader.SelectSheetByName(QString::fromLatin1(sheet));
            EXPECT_EQ(reader.GuessHasHeader(), guess) << file.toStdString() << " " << sheet;
        }

        struct Case {
            const char* Sheet;
            bool Header;
            QList<QStringList> Expected;
        };
        const std::vector<Case> cases = {
            {"Orders", true, orders},
            {"notes$", true, notes},
            {"WIDE", false, QList<QStringList>{wide.first()} + wide},
            {"all", true, AllSheets({orders, notes, wide})},
        };
        for (const Case& k : cases) {
            Job job;
            const QString out = job.Dir.File(QStringLiteral("out.csv"));
            job.FromExcel(book, QString::fromLatin1(k.Sheet), k.Header, out);
            ASSERT_EQ(job.Run().ExitCode, 0)
                << file.toStdString() << " " << k.Sheet << ": " << Text(job.Log).toStdString();
            const auto got = Records(out);
            EXPECT_EQ(got, k.Expected) << file.toStdString() << " " << k.Sheet << "\ngot:\n"
                                       << Show(got) << "expected:\n"
                                       << Show(k.Expected);
        }
    }
}

// CSV into .xlsx and .xls; every reader (openpyxl or xlrd, exceljs, Gnumeric,
// SheetJS, LibreOffice) reads the records back.
TEST(ExcelProducers, CsvIntoWorkbooksReadsBackInEveryReader) {
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, QString::fromUtf8("id,name,amount\n"
                                                   "1,Zo\xC3\xAB \xF0\x9F\x98\x80,2.5\n"
                                                   "2,\"a, \"\"b\"\"\",-7.25\n"
                                                   "3,two lines,1234.5\n"
                                                   "4,,\n"
                                                   "5,x,0.001\n")
                                     .toUtf8());
    QStringList written;
    for (const char* ext : {"xlsx", "xls"}) {
        Job job;
        const QString book = dir.File(QStringLiteral("out_") + QLatin1String(ext) + u'.' + QLatin1String(ext));
        job.ToExcel(csv, book);
        ASSERT_EQ(job.Run().ExitCode, 0) << ext << ": " << Text(job.Log).toStdString();
        written << book;
    }
    const QString reads = dir.File(QStringLiteral("reads"));
    ASSERT_TRUE(RunScript(QStringList{QStringLiteral("readall"), reads} + written));
    const auto expected = Records(csv);
    QStringList readings = QDir(reads).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    readings.removeAll(QStringLiteral("profile"));
    EXPECT_EQ(readings.size(), 9) << readings.join(u' ').toStdString();
    for (const QString& r : readings) {
        const auto got = Records(reads + u'/' + r + QStringLiteral("/Data.csv"));
        EXPECT_EQ(got, expected) << r.toStdString() << "\ngot:\n" << Show(got);
    }
}
