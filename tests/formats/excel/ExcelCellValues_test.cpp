// Values into and out of workbooks from the command line, each checked by a
// reader of its own: openpyxl for .xlsx, xlrd for .xls. A value reaches the
// workbook as the source holds it, or its record goes to the bad-row file, or
// the run fails and says why.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;

namespace {

// Every sheet of a workbook as [[name, [[[value, "n"|"s"], ...], ...]], ...]:
// .xlsx read by openpyxl, .xls by xlrd. Empty cells are [null, "e"].
QJsonArray Sheets(const QString& path) {
    const QString out = DebianPython(
        QStringLiteral(
            "import sys,json\n"
            "p=sys.argv[1]\n"
            "res=[]\n"
            "if p.endswith('.xlsx'):\n"
            "    import openpyxl\n"
            "    b=openpyxl.load_workbook(p)\n"
            "    for s in b.worksheets:\n"
            "        rows=[]\n"
            "        for r in s.iter_rows():\n"
            "            rows.append([[None,'e'] if c.value is None else [c.value,'s'] if isinstance(c.value,str)"
            " else [c.value,'n'] for c in r])\n"
            "        res.append([s.title,rows])\n"
            "else:\n"
            "    import xlrd\n"
            "    b=xlrd.open_workbook(p)\n"
            "    for s in b.sheets():\n"
            "        rows=[[[c.value,'s'] if c.ctype==1 else [c.value,'n'] if c.ctype==2 else [None,'e']"
            " for c in s.row(r)] for r in range(s.nrows)]\n"
            "        res.append([s.name,rows])\n"
            "print(json.dumps(res))\n"),
        {path});
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

struct ValueJob {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    void ToExcel(const QString& csv, const QString& book, const QString& sheet) {
        Keys = CsvSessionKeys(csv, book);
        Set(Keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("SheetName"), sheet);
        Set(Keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
        Set(Keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
        Set(Keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    }
    void FromExcel(const QString& book, const QString& sheet, bool header, const QString& csv) {
        Keys = CsvSessionKeys(book, csv);
        Set(Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("Sheet"), sheet);
        Set(Keys, QStringLiteral("Header"), header ? QStringLiteral("-1") : QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    }
    // The per-user data folder (and its config.ini) is the job's own; with
    // fileLimitBlocks > 0, writes past that size fail as on a full disk.
    void Config(const QByteArray& ini) {
        QDir().mkpath(Dir.File(QStringLiteral("data/Quorlane")));
        testsupport::WriteBytes(Dir.File(QStringLiteral("data/Quorlane/config.ini")), ini);
    }
    testsupport::ProcessResult Run(int fileLimitBlocks = 0) {
        WriteSession(Session, Keys);
        const QStringList args{QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log};
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.File(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        if (fileLimitBlocks > 0)
            p.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"),
                                QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(fileLimitBlocks),
                                testsupport::QuorlaneBinary()} +
                        args);
        else
            p.start(testsupport::QuorlaneBinary(), args);
        testsupport::ProcessResult r;
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "quorlane did not run to its end";
            return r;
        }
        r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.StdOut = p.readAllStandardOutput();
        r.StdErr = p.readAllStandardError();
        return r;
    }
    QString LogText() const { return Text(Log); }
};

QByteArray CsvField(const QString& v) {
    QString q = v;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

}  // namespace

// A value goes into a number cell only when the cell reads back as the same
// text: leading zeros, ids of more than 15 digits, "nan", "inf", grouped digits
// and codes like "12E3" stay texts. Both columns are typed numeric by the first
// ten records; the values after them are what a numeric column may still get.
TEST(ExcelCellValues, NumbersOnlyWhereTheyReadBackAsTheSameText) {
    struct Case {
        const char* Id;
        const char* Amount;
        bool IdNumber;
        bool AmountNumber;
    };
    const std::vector<Case> cases = {
        {"1", "1.5", true, true},
        {"00123", "2", false, true},
        {"123456789012345678", "-0.001", false, true},
        {"123456789012345", "1.50", true, true},
        {"0", "0", true, true},
        {"007", "100", false, true},
        {"10", "1.5e-10", true, true},
        {"9007199254740993", "3", false, true},
        {"1000000000000000", "4", false, true},
        {"2", "5", true, true},
        // Past the sample that typed the columns.
        {"3", "nan", true, false},
        {"4", "inf", true, false},
        {"5", "-inf", true, false},
        {"6", "NaN", true, false},
        {"7", "1,000", true, false},
        {"8", "+5", true, false},
        {"9", "12E3", true, false},
        {"11", "1e999", true, false},
        {"12", "12345678901234567890", true, false},
        {"13", "-2.25", true, true},
    };
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    QByteArray text = "k,id,amount\n";
    for (size_t i = 0; i < cases.size(); ++i)
        text += "r" + QByteArray::number(qsizetype(i)) + "," + cases[i].Id + "," +
                CsvField(QString::fromLatin1(cases[i].Amount)) + "\n";
    testsupport::WriteBytes(csv, text);
    for (const char* ext : {"xlsx", "xls"}) {
        const QString book = dir.File(QStringLiteral("out.") + QLatin1String(ext));
        ValueJob job;
        job.ToExcel(csv, book, QStringLiteral("Data"));
        ASSERT_EQ(job.Run().ExitCode, 0) << ext << ": " << job.LogText().toStdString();
        const QJsonArray rows = Sheets(book).at(0).toArray().at(1).toArray();
        ASSERT_EQ(rows.size(), qsizetype(cases.size()) + 1) << ext;
        for (size_t i = 0; i < cases.size(); ++i) {
            const QJsonArray row = rows.at(qsizetype(i) + 1).toArray();
            const auto check = [&](int col, const char* value, bool number) {
                const QJsonArray cell = row.at(col).toArray();
                if (number) {
                    EXPECT_EQ(cell.at(1).toString(), QStringLiteral("n")) << ext << " " << value;
                    EXPECT_EQ(cell.at(0).toDouble(), QLocale::c().toDouble(QString::fromLatin1(value)))
                        << ext << " " << value;
                } else {
                    EXPECT_EQ(cell.at(1).toString(), QStringLiteral("s")) << ext << " " << value;
                    EXPECT_EQ(cell.at(0).toString(), QString::fromLatin1(value)) << ext << " " << value;
                }
            };
            check(1, cases[i].Id, cases[i].IdNumber);
            check(2, cases[i].Amount, cases[i].AmountNumber);
        }
    }
}

// A CSV into a new .xls, its records read ahead on the reader's threads (and
// then handed to the workbook encoded there) and read one by one: xlrd reads
// every value back as the source holds it, in both workbooks. Among the
// values: numbers and texts in numeric columns, texts beyond Latin-1, a
// leading byte order mark, long texts (one with more bytes than a cell holds
// characters, which takes the decoded way), empty values.
TEST(ExcelCellValues, XlsFromCsvWithAndWithoutReadAhead) {
    struct Amount {
        const char* Text;
        bool Number;
    };
    const std::vector<Amount> amounts = {{"1048577", true},
                                         {"-0.1", true},
                                         {" 42 ", true},
                                         {"1.5e-10", true},
                                         {"007", false},
                                         {"12E3", false},
                                         {"n/a", false},
                                         {"", false},
                                         {"  ", false},
                                         {"123456789012345", true},
                                         {"1e999", false},
                                         {"-1048579", true},
                                         {"\xc2\xa0"
                                          "12",
                                          true}};
    const QString emoji = QStringLiteral("\U0001F600");
    const QStringList texts = {QStringLiteral("Zürich"),
                               QStringLiteral("€ 日本語 ") + emoji,
                               QStringLiteral("\uFEFFmark"),
                               QStringLiteral("comma, \"quoted\""),
                               QString(9000, u'ä'),
                               QString(9000, QChar(u'x')) + emoji.repeated(9000),
                               QString(),
                               QStringLiteral(" spaced ")};
    const int rows = 3000;
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    QByteArray data = "id,amount,text\n";
    std::vector<std::pair<QString, bool>> amountOf(rows + 1);
    std::vector<QString> textOf(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        // The first records type both columns numeric.
        const bool tricky = r > 40 && r % 7 == 0;
        const Amount& a = amounts[size_t(r / 7) % amounts.size()];
        amountOf[size_t(r)] = tricky ? std::pair{QString::fromUtf8(a.Text), a.Number}
                                     : std::pair{QString::number(r) + QStringLiteral(".25"), true};
        textOf[size_t(r)] = r % 5 == 0 ? texts[(r / 5) % texts.size()] : QStringLiteral("t%1").arg(r % 50);
        data += QByteArray::number(r) + "," + CsvField(amountOf[size_t(r)].first) + "," + CsvField(textOf[size_t(r)]) +
                "\n";
    }
    testsupport::WriteBytes(csv, data);
    QJsonArray first;
    for (const char* readAhead : {"1:4096:2", "1000000000:0:0"}) {
        qputenv("QUORLANE_TEXT_READ_AHEAD", readAhead);
        const QString book = dir.File(QStringLiteral("out-%1.xls").arg(first.isEmpty() ? 1 : 2));
        ValueJob job;
        job.ToExcel(csv, book, QStringLiteral("Data"));
        Set(job.Keys, QStringLiteral("ErrorsToAllow"), QStringLiteral("0"));
        const int exitCode = job.Run().ExitCode;
        qunsetenv("QUORLANE_TEXT_READ_AHEAD");
        ASSERT_EQ(exitCode, 0) << readAhead << ": " << job.LogText().toStdString();
        const QJsonArray sheet = Sheets(book).at(0).toArray().at(1).toArray();
        ASSERT_EQ(sheet.size(), rows + 1) << readAhead;
        int wrong = 0;
        for (int r = 1; r <= rows; ++r) {
            const QJsonArray row = sheet.at(r).toArray();
            const auto& [amount, number] = amountOf[size_t(r)];
            const QJsonArray a = row.at(1).toArray(), t = row.at(2).toArray(), id = row.at(0).toArray();
            bool same = id.at(1).toString() == QStringLiteral("n") && id.at(0).toDouble() == r;
            if (number)
                same = same && a.at(1).toString() == QStringLiteral("n") &&
                       a.at(0).toDouble() == QLocale::c().toDouble(amount.trimmed());
            else if (amount.trimmed().isEmpty())
                same = same && a.at(1).toString() == QStringLiteral("e");
            else
                same = same && a.at(1).toString() == QStringLiteral("s") && a.at(0).toString() == amount;
            same = same && t.at(1).toString() == QStringLiteral("s") && t.at(0).toString() == textOf[size_t(r)];
            if (!same && ++wrong <= 10)
                ADD_FAILURE() << readAhead << " row " << r << ": "
                              << QJsonDocument(row).toJson(QJsonDocument::Compact).left(200).toStdString();
        }
        EXPECT_EQ(wrong, 0) << readAhead;
        if (first.isEmpty())
            first = sheet;
        else
            EXPECT_TRUE(sheet == first);
    }
}

// Texts in the shape of the _xHHHH_ escape come back as they are, read by
// openpyxl and by a second conversion back to CSV. ("_x005F_" itself, written
// "_x005F_x005F_", openpyxl reads as "_": only the round trip checks it.)
TEST(ExcelCellValues, TextsShapedLikeTheEscapeRoundTrip) {
    const QStringList values = {QStringLiteral("x_x0041_y"),      QStringLiteral("Order_x0020_Id"),
                                QStringLiteral("_x00"),           QStringLiteral("a_xZZZZ_b"),
                                QStringLiteral("_x0041__x0042_"), QStringLiteral("_x005F_")};
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    QByteArray text = "k,Order_x0020_Id\n";
    for (qsizetype i = 0; i < values.size(); ++i)
        text += "r" + QByteArray::number(i) + "," + values[i].toUtf8() + "\n";
    testsupport::WriteBytes(csv, text);
    const QString book = dir.File(QStringLiteral("out.xlsx"));
    ValueJob to;
    to.ToExcel(csv, book, QStringLiteral("Data"));
    ASSERT_EQ(to.Run().ExitCode, 0) << to.LogText().toStdString();
    const QJsonArray rows = Sheets(book).at(0).toArray().at(1).toArray();
    ASSERT_EQ(rows.size(), values.size() + 1);
    EXPECT_EQ(rows.at(0).toArray().at(1).toArray().at(0).toString(), QStringLiteral("Order_x0020_Id"));
    for (qsizetype i = 0; i + 1 < values.size(); ++i)
        EXPECT_EQ(rows.at(i + 1).toArray().at(1).toArray().at(0).toString(), values[i]);

    const QString back = dir.File(QStringLiteral("back.csv"));
    ValueJob from;
    from.FromExcel(book, QStringLiteral("Data"), true, back);
    ASSERT_EQ(from.Run().ExitCode, 0) << from.LogText().toStdString();
    EXPECT_EQ(CsvRecords(back), CsvRecords(csv));
}

// A value longer than a cell holds is never cut: its record goes to the
// bad-row file whole, the log names the column and the limit, and no cell of
// it is left in the workbook; the records around it are written.
TEST(ExcelCellValues, ValueLongerThanACellGoesToTheBadRowFile) {
    for (const char* ext : {"xlsx", "xls"}) {
        testsupport::TempDir dir;
        const QString csv = dir.File(QStringLiteral("in.csv"));
        const QByteArray longValue(32768, 'w');
        const QByteArray fits(32767, 'f');
        testsupport::WriteBytes(csv, "id,note,amount\n1,a,1\n2," + longValue + ",2\n3," + fits + ",3\n");
        const QString book = dir.File(QStringLiteral("out.") + QLatin1String(ext));
        ValueJob job;
        job.ToExcel(csv, book, QStringLiteral("Data"));
        EXPECT_NE(job.Run().ExitCode, 0) << ext;
        const QString log = job.LogText();
        EXPECT_TRUE(
            log.contains(QStringLiteral("The value of column 1 [note] has 32768 characters, more than the 32767 "
                                        "a workbook cell holds.")))
            << ext << ": " << log.left(3000).toStdString();
        const QString bad = Text(dir.File(QStringLiteral("in_bad.txt")));
        EXPECT_TRUE(
            bad.contains(QStringLiteral("\"2\",\"") + QString::fromLatin1(longValue) + QStringLiteral("\",\"2\"")))
            << ext;
        const QJsonArray rows = Sheets(book).at(0).toArray().at(1).toArray();
        ASSERT_EQ(rows.size(), 3) << ext;
        EXPECT_EQ(rows.at(1).toArray().at(0).toArray().at(0).toDouble(), 1);
        EXPECT_EQ(rows.at(2).toArray().at(0).toArray().at(0).toDouble(), 3) << ext;
        EXPECT_EQ(rows.at(2).toArray().at(1).toArray().at(0).toString(), QString::fromLatin1(fits)) << ext;
    }
}

// Sheet names with the characters the format forbids are written as .xlsx
// writes them, and xlrd and openpyxl read them so; the sheet is found again.
TEST(ExcelCellValues, ForbiddenSheetNameCharactersReplacedInBothFormats) {
    struct Case {
        const char* Given;
        const char* Written;
    };
    const std::vector<Case> cases = {
        {"a:b\\c/d", "a_b_c_d"},
        {"e*f?[g]", "e_f__g_"},
        {"plain", "plain"},
    };
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, "k\nv\n");
    for (const Case& k : cases) {
        for (const char* ext : {"xls", "xlsx"}) {
            const QString book = dir.File(QStringLiteral("out.") + QLatin1String(ext));
            QFile::remove(book);
            ValueJob job;
            job.ToExcel(csv, book, QString::fromLatin1(k.Given));
            ASSERT_EQ(job.Run().ExitCode, 0) << k.Given << " " << ext << ": " << job.LogText().toStdString();
            const QJsonArray sheets = Sheets(book);
            ASSERT_EQ(sheets.size(), 1) << k.Given << " " << ext;
            EXPECT_EQ(sheets.at(0).toArray().at(0).toString(), QString::fromLatin1(k.Written)) << k.Given << " " << ext;
        }
    }
}

// A workbook whose cell names a shared string the table lacks fails to read,
// naming the file, the sheet and the cell; nothing is written.
TEST(ExcelCellValues, SharedStringIndexOutOfRangeFailsTheRead) {
    testsupport::TempDir dir;
    // The .xlsx: an xlsxwriter workbook (its texts are shared strings) whose cell B2 then names string 999.
    const QString xlsx = dir.File(QStringLiteral("badindex.xlsx"));
    DebianPython(
        QStringLiteral(
            "import sys,zipfile,xlsxwriter,re\n"
            "b=xlsxwriter.Workbook(sys.argv[1]+'.tmp'); s=b.add_worksheet('Data')\n"
            "s.write_row(0,0,['id','name']); s.write_row(1,0,[1,'one']); b.close()\n"
            "zi=zipfile.ZipFile(sys.argv[1]+'.tmp'); zo=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
            "for n in zi.namelist():\n"
            "    d=zi.read(n)\n"
            "    if n=='xl/worksheets/sheet1.xml':\n"
            "        d,k=re.subn(rb'(<c r=\"B2\"[^>]*t=\"s\"[^>]*><v>)\\d+(</v>)', rb'\\g<1>999\\g<2>', d)\n"
            "        assert k==1\n"
            "    zo.writestr(n,d)\n"
            "zo.close()\n"),
        {xlsx});
    // The .xls: an xlwt workbook (its texts are LABELSST records) with one index raised past the table.
    const QString xls = dir.File(QStringLiteral("badindex.xls"));
    DebianPython(QStringLiteral("import sys,struct,xlwt\n"
                                "b=xlwt.Workbook(); s=b.add_sheet('Data')\n"
                                "s.write(0,0,'id'); s.write(0,1,'name'); s.write(1,0,1); s.write(1,1,'one')\n"
                                "b.save(sys.argv[1])\n"
                                "d=bytearray(open(sys.argv[1],'rb').read())\n"
                                "i=0; n=0\n"
                                "while True:\n"
                                "    i=d.find(b'\\xfd\\x00\\x0a\\x00\\x01\\x00\\x01\\x00',i)\n"
                                "    if i<0: break\n"
                                "    d[i+10:i+14]=struct.pack('<I',999); n+=1; i+=1\n"
                                "assert n==1\n"
                                "open(sys.argv[1],'wb').write(bytes(d))\n"),
                 {xls});
    for (const QString& book : {xlsx, xls}) {
        const QString out = dir.File(QStringLiteral("out.csv"));
        ValueJob job;
        job.FromExcel(book, QStringLiteral("Data"), true, out);
        EXPECT_NE(job.Run().ExitCode, 0) << book.toStdString();
        const QString log = job.LogText();
        for (const QString& part : {book, QStringLiteral("Data"), QStringLiteral("B2"), QStringLiteral("999")})
            EXPECT_TRUE(log.contains(part)) << part.toStdString() << " in " << log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << book.toStdString();
    }
}

// "ALL" over sheets of different columns: with a header the columns are
// matched by name and a later sheet's new columns are added after the others;
// without one, the values of a wider sheet are never dropped: their record
// goes to the bad-row file.
TEST(ExcelCellValues, AllSheetsMatchColumnsByHeaderName) {
    testsupport::TempDir dir;
    const QString book = dir.File(QStringLiteral("book.xlsx"));
    DebianPython(QStringLiteral("import sys,openpyxl\n"
                                "b=openpyxl.Workbook(); a=b.active; a.title='First'\n"
                                "for r in [['id','name'],[1,'one'],[2,'two']]: a.append(r)\n"
                                "s=b.create_sheet('Swapped')\n"
                                "for r in [['name','id'],['three',3]]: s.append(r)\n"
                                "w=b.create_sheet('Wider')\n"
                                "for r in [['id','note','name'],[4,'n4','four']]: w.append(r)\n"
                                "b.save(sys.argv[1])\n"),
                 {book});
    struct Case {
        bool Header;
        QStringList Records;
        QStringList Bad;
    };
    const std::vector<Case> cases = {
        {true,
         {R"(["id", "name", "note"])", R"(["1", "one", ""])", R"(["2", "two", ""])", R"(["3", "three", ""])",
          R"(["4", "four", "n4"])"},
         {}},
        {false,
         {R"(["id", "name"])", R"(["id", "name"])", R"(["1", "one"])", R"(["2", "two"])", R"(["name", "id"])",
          R"(["three", "3"])"},
         {R"(["id", "note", "name"])", R"(["4", "n4", "four"])"}},
    };
    for (const Case& k : cases) {
        const QString out = dir.File(QStringLiteral("out.csv"));
        const QString bad = dir.File(QStringLiteral("book_bad.csv"));
        QFile::remove(out);
        QFile::remove(bad);
        ValueJob job;
        job.FromExcel(book, QStringLiteral("ALL"), k.Header, out);
        const auto r = job.Run();
        EXPECT_EQ(r.ExitCode == 0, k.Bad.isEmpty()) << k.Header << ": " << job.LogText().toStdString();
        EXPECT_EQ(CsvRecords(out), k.Records) << k.Header;
        const QStringList badRecords = CsvRecords(bad);
        for (const QString& b : k.Bad)
            EXPECT_TRUE(badRecords.contains(b))
                << k.Header << ": " << b.toStdString() << " in " << badRecords.join(QLatin1Char('|')).toStdString();
    }
}

// Rows and columns past the last value are never read, whatever the sheet
// says of its size; values so far apart that the output would be mostly empty
// cells fail the run naming the setting, before anything is written.
TEST(ExcelCellValues, OutputStaysProportionalToTheStoredCells) {
    struct Case {
        const char* Name;
        const char* Cells;  // python: cells to fill, as (reference, value)
        const char* Limit;  // [Excel] MaxEmptyCells, empty for the default
        int Records;        // -1: the run fails naming the limit
    };
    const std::vector<Case> cases = {
        {"formatted empty cell far out", "[('A1','k'),('A2','v')]", "", 2},
        {"one value at the last cell", "[('A1','k'),('XFD1048576','far')]", "", -1},
        {"value within the limit", "[('A1','k'),('Z100','z')]", "2598", 100},
        {"value past a lower limit", "[('A1','k'),('Z100','z')]", "2597", -1},
    };
    for (const Case& k : cases) {
        ValueJob job;
        const QString book = job.Dir.File(QStringLiteral("far.xlsx"));
        DebianPython(QStringLiteral("import sys,openpyxl\n"
                                    "from openpyxl.styles import Font\n"
                                    "b=openpyxl.Workbook(); s=b.active; s.title='Data'\n"
                                    "for ref,v in %1: s[ref]=v\n"
                                    "c=s['XFD1048576']\n"
                                    "if c.value is None: c.font=Font(bold=True)\n"
                                    "b.save(sys.argv[1])\n")
                         .arg(QLatin1String(k.Cells)),
                     {book});
        if (*k.Limit)
            job.Config(QByteArray("[Excel]\r\nMaxEmptyCells=") + k.Limit + "\r\n");
        const QString out = job.Dir.File(QStringLiteral("out.csv"));
        job.FromExcel(book, QStringLiteral("Data"), true, out);
        const auto r = job.Run();
        const QString log = job.LogText();
        if (k.Records < 0) {
            EXPECT_NE(r.ExitCode, 0) << k.Name;
            EXPECT_TRUE(log.contains(QStringLiteral("more than the limit MaxEmptyCells=") +
                                     QString::fromLatin1(*k.Limit ? k.Limit : "50000000")))
                << k.Name << ": " << log.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out)) << k.Name;
        } else {
            ASSERT_EQ(r.ExitCode, 0) << k.Name << ": " << log.toStdString();
            EXPECT_EQ(CsvRecords(out).size(), k.Records) << k.Name;
        }
    }
}

// An existing destination that is not a workbook: the message names the
// destination (not the source), and the file stays as it was.
TEST(ExcelCellValues, DestinationThatIsNotAWorkbookIsNamed) {
    for (const char* ext : {"xls", "xlsx"}) {
        testsupport::TempDir dir;
        const QString csv = dir.File(QStringLiteral("in.csv"));
        testsupport::WriteBytes(csv, "k\nv\n");
        const QString book = dir.File(QStringLiteral("notabook.") + QLatin1String(ext));
        testsupport::WriteBytes(book, "just some text, not a workbook\n");
        ValueJob job;
        job.ToExcel(csv, book, QStringLiteral("Data"));
        const auto r = job.Run();
        EXPECT_NE(r.ExitCode, 0) << ext;
        const QString expected =
            QStringLiteral("Can not read the destination workbook \"") + book + QStringLiteral("\"");
        EXPECT_TRUE(job.LogText().contains(expected)) << ext << ": " << job.LogText().toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.StdErr).contains(expected)) << ext << ": " << r.StdErr.toStdString();
        EXPECT_EQ(testsupport::ReadBytes(book), QByteArray("just some text, not a workbook\n")) << ext;
    }
}

// A full disk while the workbook is saved: the message names the file and
// the system's reason; no half-written workbook is left in its place.
TEST(ExcelCellValues, FullDiskWhileSavingNamesTheFileAndTheReason) {
    for (const char* ext : {"xlsx", "xls"}) {
        ValueJob job;
        const QString csv = job.Dir.File(QStringLiteral("in.csv"));
        QByteArray text = "id,text\n";
        for (int i = 0; i < 4000; ++i)
            text += QByteArray::number(i) + "," + QByteArray::number(quint64(i) * 2654435761u % 1000000007u, 36) +
                    QByteArray::number(quint64(i) * 40503u % 65521u, 16) + "\n";
        testsupport::WriteBytes(csv, text);
        const QString book = job.Dir.File(QStringLiteral("out.") + QLatin1String(ext));
        job.ToExcel(csv, book, QStringLiteral("Data"));
        const auto r = job.Run(64);
        EXPECT_NE(r.ExitCode, 0) << ext;
        const QString log = job.LogText();
        EXPECT_TRUE(log.contains(QStringLiteral("Can not write file \"") + book + QStringLiteral("\": ")))
            << ext << ": " << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("File too large"))) << ext << ": " << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Unknown error"))) << ext;
        EXPECT_FALSE(QFileInfo::exists(book)) << ext;
    }
}
