// Conversions under the user's locale (LC_ALL of the run): numbers in the
// user's form are read as numbers, and workbook numbers and built-in dates are
// shown in the user's form. Each case runs under a German and the C locale;
// the outputs are read back by openpyxl, xlrd, Python's csv and json modules.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;

namespace {

struct TLocaleCase {
    const char* Name;  // LC_ALL of the run
    bool Comma;        // its decimal separator is a comma
};
const TLocaleCase kLocales[] = {{"de_DE.UTF-8", true}, {"C", false}};

struct TJob {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    // Runs the session under the locale, with a per-user folder of its own
    // (and its config.ini).
    void Run(const char* locale, const QByteArray& config = QByteArray()) {
        QDir().mkpath(Dir.File(QStringLiteral("data/Quorlane")));
        testsupport::WriteBytes(Dir.File(QStringLiteral("data/Quorlane/config.ini")), config);
        WriteSession(Session, Keys);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.File(QStringLiteral("data")));
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(testsupport::QuorlaneBinary(),
                {QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
        ASSERT_TRUE(p.waitForStarted(10000) && p.waitForFinished(testsupport::kHangMs)) << "quorlane did not finish";
        EXPECT_EQ(p.exitCode(), 0) << locale << ": " << Text(Log).toStdString();
    }
};

// The cells below the header of every column as [value, "n"|"s"|"e"]: .xlsx read
// by openpyxl, .xls by xlrd.
QJsonArray Columns(const QString& path) {
    const QString out = DebianPython(
        QStringLiteral("import sys,json\n"
                       "p=sys.argv[1]\n"
                       "def kind(v):\n"
                       "    return [None,'e'] if v is None or v=='' else [v,'s'] if isinstance(v,str) else [v,'n']\n"
                       "if p.endswith('.xlsx'):\n"
                       "    import openpyxl\n"
                       "    s=openpyxl.load_workbook(p).worksheets[0]\n"
                       "    rows=[[kind(c.value) for c in r] for r in s.iter_rows(min_row=2)]\n"
                       "else:\n"
                       "    import xlrd\n"
                       "    s=xlrd.open_workbook(p).sheet_by_index(0)\n"
                       "    rows=[[kind(c.value) if c.ctype in (1,2) else [None,'e'] for c in s.row(r)]"
                       " for r in range(1,s.nrows)]\n"
                       "print(json.dumps([list(c) for c in zip(*rows)]))\n"),
        {path});
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

QJsonArray Cell(double number) { return QJsonArray{number, QStringLiteral("n")}; }
QJsonArray Cell(const char* text) { return QJsonArray{QString::fromUtf8(text), QStringLiteral("s")}; }

}  // namespace

// A column of numbers in the user's form is a numeric column, and its values
// become number cells; a column in another form stays text. A point under a
// decimal comma never makes a number of other digits (12.5 is never 125).
TEST(UserLocaleConversions, NumbersInTheUsersFormBecomeNumberCells) {
    for (const TLocaleCase& locale : kLocales) {
        for (const char* extension : {"xlsx", "xls"}) {
            SCOPED_TRACE(std::string(locale.Name) + " " + extension);
            TJob job;
            const QString csv = job.Dir.File(QStringLiteral("in.csv"));
            testsupport::WriteBytes(csv, "comma,point\n\"12,5\",12.5\n\"-0,25\",7\n\"3\",1.5e3\n");
            const QString book = job.Dir.File(QStringLiteral("out.") + QLatin1String(extension));
            job.Keys = CsvSessionKeys(csv, book);
            Set(job.Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
            Set(job.Keys, QStringLiteral("SheetName"), QStringLiteral("Data"));
            Set(job.Keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
            Set(job.Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
            job.Run(locale.Name);
            const QJsonArray columns = Columns(book);
            ASSERT_EQ(columns.size(), 2) << QJsonDocument(columns).toJson().toStdString();
            if (locale.Comma) {
                EXPECT_EQ(columns[0].toArray(), (QJsonArray{Cell(12.5), Cell(-0.25), Cell(3)}));
                EXPECT_EQ(columns[1].toArray(), (QJsonArray{Cell("12.5"), Cell("7"), Cell("1.5e3")}));
            } else {
                EXPECT_EQ(columns[0].toArray(), (QJsonArray{Cell("12,5"), Cell("-0,25"), Cell("3")}));
                EXPECT_EQ(columns[1].toArray(), (QJsonArray{Cell(12.5), Cell(7), Cell(1500)}));
            }
        }
    }
}

// A workbook's numbers come out with the user's separators, and the
// built-in date ids 14, 20 and 22 in the user's short date and long time, with
// the sheet read through the cell store and directly.
TEST(UserLocaleConversions, WorkbookNumbersAndDatesShowInTheUsersForm) {
    testsupport::TempDir dir;
    const QString book = dir.File(QStringLiteral("in.xlsx"));
    // 45000 is 15 March 2023; formats 14 (mm-dd-yy), 20 (h:mm), 22 (m/d/yy h:mm).
    DebianPython(
        QStringLiteral("import sys,openpyxl\n"
                       "b=openpyxl.Workbook(); s=b.active\n"
                       "s.append(['general','date','time','stamp','day','grouped'])\n"
                       "s.append([0.1,45000,0.5,45000.5,45000,1234.5])\n"
                       "for c,f in (('B2','mm-dd-yy'),('C2','h:mm'),('D2','m/d/yy h:mm'),('E2','m/d/yy h:mm'),\n"
                       "            ('F2','#,##0.00')):\n"
                       "    s[c].number_format=f\n"
                       "b.save(sys.argv[1])\n"),
        {book});
    for (const TLocaleCase& locale : kLocales) {
        for (const char* direct : {"0", "1"}) {
            SCOPED_TRACE(std::string(locale.Name) + " DirectRead=" + direct);
            TJob job;
            const QString csv = job.Dir.File(QStringLiteral("out.csv"));
            job.Keys = CsvSessionKeys(book, csv);
            Set(job.Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
            Set(job.Keys, QStringLiteral("Sheet"), QStringLiteral("Sheet"));
            Set(job.Keys, QStringLiteral("Header"), QStringLiteral("-1"));
            job.Run(locale.Name, QByteArray("[Excel]\nDirectRead=") + direct + "\n");
            const QList<QStringList> rows = testsupport::PythonCsvRecords(csv);
            ASSERT_EQ(rows.size(), 2);
            const QStringList expected =
                locale.Comma
                    ? QStringList{"0,1", "15.03.2023", "12:00:00", "15.03.2023 12:00:00", "15.03.2023", "1.234,50"}
                    : QStringList{"0.1", "2023-03-15", "12:00:00", "2023-03-15 12:00:00", "2023-03-15", "1,234.50"};
            EXPECT_EQ(rows[1], expected);
        }
    }
}

// The JSON destination writes a float in the user's form with a decimal point.
TEST(UserLocaleConversions, JsonNumbersTakeAPoint) {
    for (const TLocaleCase& locale : kLocales) {
        SCOPED_TRACE(locale.Name);
        TJob job;
        const QString csv = job.Dir.File(QStringLiteral("in.csv"));
        testsupport::WriteBytes(csv, "v\n\"1,5\"\n\"-2,25\"\n");
        const QString json = job.Dir.File(QStringLiteral("out.json"));
        job.Keys = CsvSessionKeys(csv, json);
        Set(job.Keys, QStringLiteral("DestType"), QStringLiteral("Json"));
        Set(job.Keys, QStringLiteral("JsonFormat"), QStringLiteral("Array Without Name"));
        job.Run(locale.Name);
        const QString values = DebianPython(
            QStringLiteral("import sys,json\nprint(json.dumps([r['v'] for r in json.load(open(sys.argv[1]))]))\n"),
            {json});
        EXPECT_EQ(values, locale.Comma ? QStringLiteral("[1.5, -2.25]") : QStringLiteral("[\"1,5\", \"-2,25\"]"));
    }
}

// A workbook's numbers reach SQLite and a workbook with every digit of their
// doubles under any locale: the user's decimal comma is read back, and a
// number is read as the engine reads it, not in the C locale's form.
TEST(UserLocaleConversions, WorkbookNumbersKeepEveryDigitInSqlAndWorkbooks) {
    testsupport::TempDir dir;
    const QString book = dir.File(QStringLiteral("in.xlsx"));
    DebianPython(QStringLiteral("import sys,openpyxl\n"
                                "b=openpyxl.Workbook(); s=b.active\n"
                                "for r in [['n'],[1/3],[0.1+0.2],[1e21],[123456789.12345679]]: s.append(r)\n"
                                "b.save(sys.argv[1])\n"),
                 {book});
    // The numbers below the header as Python reads them: sqlite3 runs the SQL, openpyxl reads a workbook.
    const auto read = [](const QString& out) {
        return DebianPython(
            QStringLiteral("import sys,json,sqlite3,openpyxl\n"
                           "p=sys.argv[1]\n"
                           "if p.endswith('.sql'):\n"
                           "    d=sqlite3.connect(':memory:'); d.execute('create table t (n)')\n"
                           "    d.executescript(open(p,encoding='utf-8-sig').read())\n"
                           "    v=[r[0] for r in d.execute('select n from t order by rowid')]\n"
                           "else:\n"
                           "    v=[r[0] for r in openpyxl.load_workbook(p).worksheets[0].iter_rows(min_row=2,"
                           " values_only=True)]\n"
                           "print(json.dumps(v))\n"),
            {out});
    };
    // The doubles the source holds, as openpyxl reads them (it writes 16 digits).
    const QString expected = read(book);
    for (const TLocaleCase& locale : kLocales) {
        for (const char* dest : {"out.sql", "out.xlsx"}) {
            SCOPED_TRACE(std::string(locale.Name) + " " + dest);
            TJob job;
            const QString out = job.Dir.File(QLatin1String(dest));
            job.Keys = CsvSessionKeys(book, out);
            Set(job.Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
            Set(job.Keys, QStringLiteral("Sheet"), QStringLiteral("Sheet"));
            Set(job.Keys, QStringLiteral("Header"), QStringLiteral("-1"));
            if (out.endsWith(QLatin1String(".sql"))) {
                SetSqliteDest(job.Keys, QStringLiteral("t"));
            } else {
                for (const auto& [key, value] : {std::pair{"DestType", "Excel"},
                                                 {"SheetName", "Data"},
                                                 {"SaveType", "Replace"},
                                                 {"RecordLimit", "0"}})
                    Set(job.Keys, QString::fromLatin1(key), QString::fromLatin1(value));
            }
            job.Run(locale.Name);
            EXPECT_EQ(read(out).toStdString(), expected.toStdString());
        }
    }
}
