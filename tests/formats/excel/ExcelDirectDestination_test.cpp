// A new .xlsx destination streams its rows into the sheets; the workbook
// openpyxl reads from it is the one the cell-store path writes into an
// existing workbook, continuation sheets included.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "formats/excel/UDirectExcelWriter.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "support/TestSupport.h"

namespace {

class TTypedExcelWriter : public TDirectExcelWriter {
public:
    void Type(const QString& column, TFieldType type) { FFieldTypes.insert(column, type); }
};

// The rows: numbers in a numeric column (also texts that are no numbers
// there), texts with escapes, spaces, an empty one, a long one, gaps.
void WriteRows(TTypedExcelWriter& w, const QString& path, const QString& saveType) {
    const QStringList cols{QStringLiteral("id"), QStringLiteral("amount"), QStringLiteral("text"),
                           QStringLiteral("note")};
    w.SetFileName(path);
    w.SetColumnNames(cols);
    w.SetSourceColumnNames(cols);
    w.Type(QStringLiteral("id"), ftInteger);
    w.Type(QStringLiteral("amount"), ftFloat);
    w.SetSheetName(QStringLiteral("Data"));
    w.SetSaveType(saveType);
    w.SetRecordLimit(40);
    w.BeforeWork();
    for (int r = 1; r <= 100; ++r) {
        w.BeginRow();
        w.SetValue(0, QString::number(r));
        w.SetValue(1, r % 9 == 0 ? QStringLiteral("n/a") : QString::number(r * 1.5 - 7));
        if (r % 4)
            w.SetValue(2, r == 5   ? QStringLiteral("Order_x0020_Id")
                          : r == 6 ? QString()
                                   : QStringLiteral(" text %1 ").arg(r % 3));
        if (r == 50)
            w.SetValue(3, QString(5000, u'ü'));
        w.Write();
    }
    w.AfterWork();
}

QStringList OpenpyxlCells(const QString& path, const QStringList& sheets) {
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{
            QStringLiteral("-c"),
            QStringLiteral(
                "import sys, openpyxl\n"
                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                "for name in sys.argv[2:]:\n"
                "    ws = wb[name]\n"
                "    print('dims', name, ws.dimensions)\n"
                "    for row in ws.iter_rows():\n"
                "        for c in row:\n"
                "            if c.value is not None:\n"
                "                print(name, c.coordinate, type(c.value).__name__, repr(c.value), c.number_format)\n"),
            path} +
            sheets);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(ExcelDirectDestination, NewWorkbookReadsAsTheCellStorePathWrites) {
    testsupport::TempDir dir;
    // The cell-store path: the sheets go into an existing workbook.
    const QString old = dir.File(QStringLiteral("old.xlsx"));
    {
        TXLSComponent5 c;
        c.GetItems(0).SetName(QStringLiteral("Other"));
        c.GetItems(0).SetAsString(0, 0, QStringLiteral("kept"));
        c.SaveToFile(old);
    }
    TTypedExcelWriter a;
    WriteRows(a, old, QStringLiteral("Replace"));
    const QString fresh = dir.File(QStringLiteral("new.xlsx"));
    TTypedExcelWriter b;
    WriteRows(b, fresh, QStringLiteral("Replace"));

    const QStringList sheets{QStringLiteral("Data"), QStringLiteral("Data_2"), QStringLiteral("Data_3")};
    const QStringList expected = OpenpyxlCells(old, sheets);
    ASSERT_GT(expected.size(), 250);
    EXPECT_EQ(OpenpyxlCells(fresh, sheets), expected);

    TXLSComponent5 back;
    back.LoadFromFile(fresh);
    QStringList names;
    for (int i = 0; i < back.GetCount(); ++i)
        names << back.GetItems(i).GetName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Data"), QStringLiteral("Data_2"), QStringLiteral("Data_3")}));
    // No temporary file is left beside the workbook.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("quorlane-rows")).size(), 0);
}

}  // namespace

namespace {

// Rows as wide as a sheet: a value in the last column ends its row, and the
// next row follows (it used to stop the write as a cell written twice).
TEST(ExcelDirectDestination, RowsFillingTheLastColumn) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("wide.xlsx"));
    QStringList cols;
    for (int c = 0; c < 16384; ++c)
        cols << QStringLiteral("c%1").arg(c);
    TTypedExcelWriter w;
    w.SetFileName(path);
    w.SetColumnNames(cols);
    w.SetSourceColumnNames(cols);
    w.SetSheetName(QStringLiteral("Data"));
    w.SetSaveType(QStringLiteral("Replace"));
    w.BeforeWork();
    for (int r = 1; r <= 3; ++r) {
        w.BeginRow();
        w.SetValue(0, QStringLiteral("first %1").arg(r));
        w.SetValue(16383, QStringLiteral("last %1").arg(r));
        w.Write();
    }
    w.AfterWork();
    const QStringList cells = OpenpyxlCells(path, {QStringLiteral("Data")});
    for (int r = 1; r <= 3; ++r) {
        EXPECT_TRUE(cells.contains(QStringLiteral("Data A%1 str 'first %2' General").arg(r + 1).arg(r)));
        EXPECT_TRUE(cells.contains(QStringLiteral("Data XFD%1 str 'last %2' General").arg(r + 1).arg(r)));
    }
    EXPECT_TRUE(cells.contains(QStringLiteral("Data XFD1 str 'c16383' General")));
}

}  // namespace

namespace {

// One expected cell: a number, a text, or none.
struct TXlsCell {
    char Kind = 'e';  // n, s, e
    double Num = 0;
    QString Text;
};

// Every non-empty cell of every sheet as xlrd reads it: name -> [[row, col, ctype, value], ...].
QJsonObject XlrdCells(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, xlrd\n"
                            "b = xlrd.open_workbook(sys.argv[1])\n"
                            "out = {}\n"
                            "for s in b.sheets():\n"
                            "    out[s.name] = [[r, c, x.ctype, x.value] for r in range(s.nrows)\n"
                            "                   for c, x in enumerate(s.row(r)) if x.ctype != 0]\n"
                            "json.dump(out, sys.stdout)\n"),
             path});
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A new .xls from the destination, read back by xlrd value by value: numbers
// that fit an RK record and numbers that do not (among them integers whose
// bits the RK form used to cut), texts in numeric columns, long texts that go
// on in CONTINUE records (compressed, wide, and wide with surrogate pairs),
// texts beyond Latin-1, dates and flags as texts, empty values and rows, and
// more rows than a sheet holds (also when more rows a sheet are asked for),
// crossing many 32-row blocks.
TEST(ExcelDirectDestination, XlsValuesReadBackByXlrd) {
    struct TCase {
        int Col;
        QString In;
        TXlsCell Out;
    };
    const auto n = [](double v) { return TXlsCell{'n', v, {}}; };
    const auto s = [](const QString& v) { return TXlsCell{'s', 0, v}; };
    const TXlsCell none;
    auto repeat = [](const QString& unit, int times) {
        QString r;
        for (int i = 0; i < times; ++i)
            r += unit;
        return r;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    std::vector<TCase> cases = {
        {1, QStringLiteral("0"), n(0)},
        {1, QStringLiteral("-0"), n(-0.0)},
        {1, QStringLiteral("1048577"), n(1048577)},
        {1, QStringLiteral("2097154"), n(2097154)},
        {1, QStringLiteral("-1048579"), n(-1048579)},
        {1, QStringLiteral("1.00000095367432"), n(1.00000095367432)},
        {1, QStringLiteral("536870911"), n(536870911)},
        {1, QStringLiteral("536870912"), n(536870912)},
        {1, QStringLiteral("-536870912"), n(-536870912)},
        {1, QStringLiteral("-536870913"), n(-536870913)},
        {1, QStringLiteral("0.1"), n(0.1)},
        {1, QStringLiteral("1.25"), n(1.25)},
        {1, QStringLiteral("12345.67"), n(12345.67)},
        {1, QStringLiteral("123456789012345"), n(123456789012345.0)},
        {1, QStringLiteral("0.000001"), n(0.000001)},
        {1, QStringLiteral("1.5e-10"), n(1.5e-10)},
        {1, QStringLiteral("9.99999999999999e307"), n(9.99999999999999e307)},
        {1, QStringLiteral(" 42 "), n(42)},
        {1, QStringLiteral("12E3"), s(QStringLiteral("12E3"))},
        {1, QStringLiteral("007"), s(QStringLiteral("007"))},
        {1, QStringLiteral("1,5"), s(QStringLiteral("1,5"))},
        {1, QStringLiteral("+5"), s(QStringLiteral("+5"))},
        {1, QStringLiteral("nan"), s(QStringLiteral("nan"))},
        {1, QStringLiteral("1e400"), s(QStringLiteral("1e400"))},
        {1, QStringLiteral("1234567890123456"), s(QStringLiteral("1234567890123456"))},
        {1, QStringLiteral("   "), none},
        {1, QString(), none},
        {2, QString(), s(QString())},
        {2, QStringLiteral(" spaced "), s(QStringLiteral(" spaced "))},
        {2, QStringLiteral("line\nbreak\ttab"), s(QStringLiteral("line\nbreak\ttab"))},
        {2, QStringLiteral("Zürich"), s(QStringLiteral("Zürich"))},
        {2, QStringLiteral("€uro 日本語 ") + emoji, s(QStringLiteral("€uro 日本語 ") + emoji)},
        {3, QStringLiteral("2024-02-29"), s(QStringLiteral("2024-02-29"))},
        {3, QStringLiteral("31.12.1899 23:59:59"), s(QStringLiteral("31.12.1899 23:59:59"))},
        {4, QStringLiteral("true"), s(QStringLiteral("true"))},
        {4, QStringLiteral("FALSE"), s(QStringLiteral("FALSE"))},
    };
    // Long texts: each crosses at least one record boundary, at shifting places.
    const QStringList longTexts = {
        QString(8300, u'a'),
        QString(5000, u'ü'),
        QString(4200, u'€'),
        QString(32767, u'x'),
        repeat(emoji, 9000),
        QStringLiteral("a") + repeat(emoji, 9000),
        QStringLiteral("ab") + repeat(emoji, 9000),
        QStringLiteral("abc") + repeat(emoji, 9000) + QStringLiteral("z"),
        QString(8219, u'b') + emoji,
        QString(8220, u'c') + QStringLiteral("€"),
        repeat(QStringLiteral("ü€"), 16383),
    };
    for (const QString& t : longTexts)
        cases.push_back({5, t, s(t)});

    const QStringList cols{QStringLiteral("id"),  QStringLiteral("amount"), QStringLiteral("text"),
                           QStringLiteral("day"), QStringLiteral("flag"),   QStringLiteral("wide")};
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("values.xls"));
    TTypedExcelWriter w;
    // The types first: the writer looks them up when the source columns are set.
    w.Type(QStringLiteral("id"), ftInteger);
    w.Type(QStringLiteral("amount"), ftFloat);
    w.Type(QStringLiteral("day"), ftDate);
    w.Type(QStringLiteral("flag"), ftBoolean);
    w.SetFileName(path);
    w.SetColumnNames(cols);
    w.SetSourceColumnNames(cols);
    w.SetSheetName(QStringLiteral("Data"));
    w.SetSaveType(QStringLiteral("Replace"));
    // More rows a sheet than the format holds: the sheet still ends at its last row.
    w.SetRecordLimit(100000);
    w.BeforeWork();

    // Expected cells by sheet, row and column; the header row of each sheet first.
    std::map<QString, std::map<std::pair<int, int>, TXlsCell>> expected;
    const int sheetRows = 65536;  // header included
    const int dataRows = 65600;
    auto sheetOf = [&](int record) {
        return record <= sheetRows - 1 ? QStringLiteral("Data") : QStringLiteral("Data_2");
    };
    auto rowOf = [&](int record) { return record <= sheetRows - 1 ? record : record - (sheetRows - 1); };
    for (const QString& sheet : {QStringLiteral("Data"), QStringLiteral("Data_2")})
        for (int c = 0; c < cols.size(); ++c)
            expected[sheet][{0, c}] = s(cols[c]);
    // The rows go in by turns as texts (SetValue), as UTF-8 (SetValueUtf8),
    // and encoded as the reader's threads encode them; a record the encoder
    // leaves takes the first way, as in a conversion.
    const auto encoder = w.Utf8RecordEncoder(int(cols.size()));
    ASSERT_TRUE(encoder);
    const std::set<int> numericCols{0, 1};
    for (int r = 1; r <= dataRows; ++r) {
        std::vector<std::optional<QString>> values(size_t(cols.size()));
        auto set = [&](int col, const QString& in, const TXlsCell& out) {
            values[size_t(col)] = in;
            if (out.Kind != 'e')
                expected[sheetOf(r)][{rowOf(r), col}] = out;
        };
        bool empty = false;
        if (r <= int(cases.size())) {
            const TCase& k = cases[size_t(r - 1)];
            set(0, QString::number(r), n(r));
            set(k.Col, k.In, k.Out);
        } else if (r % 1000 != 999) {  // every thousandth row stays empty
            set(0, QString::number(r), n(r));
            set(1, QString::number(r) + QStringLiteral(".75"), n(r + 0.75));
            set(2, QStringLiteral("name %1").arg(r % 5000), s(QStringLiteral("name %1").arg(r % 5000)));
            if (r % 3 == 0) {
                const QString day = QStringLiteral("2024-%1-%2").arg(r % 12 + 1).arg(r % 28 + 1);
                set(3, day, s(day));
            }
            if (r % 7 == 0)
                set(5, QStringLiteral("ü€ %1").arg(r), s(QStringLiteral("ü€ %1").arg(r)));
        } else {
            empty = true;
        }
        std::vector<QByteArray> utf8(values.size());
        for (size_t c = 0; c < values.size(); ++c)
            utf8[c] = values[c].value_or(QString()).toUtf8();
        if (!empty && r % 3 == 2) {
            // Every column has a value: an absent text is an empty one.
            std::vector<QByteArrayView> views(utf8.begin(), utf8.end());
            std::vector<char> out;
            if (encoder->Encode(views.data(), qsizetype(views.size()), out)) {
                for (int c = 0; c < int(values.size()); ++c)
                    if (!values[size_t(c)] && !numericCols.count(c))
                        expected[sheetOf(r)][{rowOf(r), c}] = s(QString());
                w.WriteEncodedRecords(out.data(), qsizetype(out.size()));
                continue;
            }
            EXPECT_GT(values[5].value_or(QString()).toUtf8().size(), 32767) << r;
        }
        w.BeginRow();
        for (size_t c = 0; c < values.size(); ++c) {
            if (!values[c])
                continue;
            if (r % 3 == 1)
                w.SetValue(int(c), *values[c]);
            else if (!w.SetValueUtf8(int(c), utf8[c]))
                w.SetValue(int(c), *values[c]);
        }
        w.Write();
    }
    w.AfterWork();

    const QJsonObject got = XlrdCells(path);
    ASSERT_EQ(got.keys(), (QStringList{QStringLiteral("Data"), QStringLiteral("Data_2")}));
    int wrong = 0;
    for (const auto& [sheet, cells] : expected) {
        const QJsonArray list = got.value(sheet).toArray();
        EXPECT_EQ(list.size(), qsizetype(cells.size())) << sheet.toStdString();
        std::set<std::pair<int, int>> seen;
        for (const QJsonValue& v : list) {
            const QJsonArray c = v.toArray();
            const std::pair<int, int> at{c.at(0).toInt(), c.at(1).toInt()};
            seen.insert(at);
            const auto it = cells.find(at);
            const int ctype = c.at(2).toInt();
            bool same = false;
            if (it != cells.end())
                same = it->second.Kind == 'n' ? ctype == 2 && c.at(3).toDouble() == it->second.Num
                                              : ctype == 1 && c.at(3).toString() == it->second.Text;
            if (!same && ++wrong <= 20)
                ADD_FAILURE() << sheet.toStdString() << " row " << at.first << " col " << at.second << ": read "
                              << ctype << " " << c.at(3).toVariant().toString().left(60).toStdString();
        }
        for (const auto& [at, cell] : cells)
            if (!seen.count(at) && ++wrong <= 20)
                ADD_FAILURE() << sheet.toStdString() << " row " << at.first << " col " << at.second << ": missing";
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
