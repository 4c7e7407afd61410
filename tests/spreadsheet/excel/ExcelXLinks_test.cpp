// References to other workbooks of .xls workbooks: an .xls of LibreOffice
// switched to .xlsx, and links added to an .xls through the workbook
// interface, read by openpyxl and LibreOffice (xlink_check.py).
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "support/Peers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::Json;

const QString Script = QStringLiteral(XLINK_CHECK_SCRIPT);

QJsonObject RunCheck(const QStringList& args) { return testsupport::ScriptJson(Script, args); }

TXc12XCell Cached(int col, double number) {
    TXc12XCell c;
    c.Col = col;
    c.Kind = 3;
    c.Number = number;
    c.HasValue = true;
    return c;
}

TXc12XCell Cached(int col, const QString& text) {
    TXc12XCell c;
    c.Col = col;
    c.Kind = 4;
    c.String = text;
    c.HasValue = true;
    return c;
}

}  // namespace

// LibreOffice's .xls keeps its link when loaded and saved as .xlsx: openpyxl
// sees the link part with the sheet names and cached values, and LibreOffice
// reads the same formulas and values from our .xlsx as from its own .xls.
TEST(ExcelXLinks, LibreOfficeXlsSwitchedToXlsxKeepsItsLinks) {
    QTemporaryDir dir;
    const QString source = QString::fromUtf8(testsupport::ScriptOutput(Script, {QStringLiteral("make"), dir.path()}));
    ASSERT_TRUE(QFile::exists(source));
    const QJsonObject expected = RunCheck({QStringLiteral("lo"), source, dir.path()});
    ASSERT_EQ(expected[QStringLiteral("links")].toArray().size(), 1) << Json(expected);
    {
        // LibreOffice's .xlsx holds the formulas as text: one that begins with
        // "[1]" shows the file name of link 1 there, others stay as they are.
        TXLSComponent5 lo;
        lo.LoadFromFile(QDir(dir.path()).filePath(QStringLiteral("lo-links-xls/links.xlsx")));
        EXPECT_EQ(lo.GetItems(0).GetAsFormula(0, 0), QStringLiteral("[other.ods]Sheet1!$A$1"));
        EXPECT_EQ(lo.GetItems(0).GetAsFormula(2, 0), QStringLiteral("SUM([1]Prices!$A$1,1)"));
        EXPECT_EQ(lo.GetItems(0).GetAsFormula(3, 0), QStringLiteral("[other.ods]Sheet1!$A$2*2"));
    }

    TXLSComponent5 book;
    book.LoadFromFile(source);
    TXc12DataXLinks& links = book.Manager().XLinks();
    ASSERT_EQ(links.Count(), 1);
    const TXc12ExternalLink& link = *links.GetItems(0);
    EXPECT_EQ(link.Path, QStringLiteral("file://") + QDir(dir.path()).absoluteFilePath("other books/other.ods"));
    EXPECT_EQ(link.SheetNames, (QStringList{"Sheet1", "Prices"}));
    ASSERT_EQ(link.SheetData.size(), 2u);
    EXPECT_EQ(link.SheetData[1].SheetId, 1);
    ASSERT_EQ(link.SheetData[1].Rows.size(), 1u);
    EXPECT_EQ(link.SheetData[1].Rows[0].Cells[0].Number, 7);
    TXLSWorksheet& ws = book.GetItems(0);
    EXPECT_EQ(ws.GetAsFormula(0, 0), QStringLiteral("[1]Sheet1!$A$1"));
    EXPECT_EQ(ws.GetAsFormula(2, 0), QStringLiteral("SUM([1]Prices!$A$1,1)"));

    book.SetVersion(xvExcel2007);
    EXPECT_EQ(ws.GetAsFormula(3, 0), QStringLiteral("[1]Sheet1!$A$2*2"));
    const QString saved = dir.filePath(QStringLiteral("switched.xlsx"));
    book.SaveToFile(saved);

    const QJsonObject ours = RunCheck({QStringLiteral("read"), saved});
    const QJsonObject ourLink = ours[QStringLiteral("links")].toArray().at(0).toObject();
    EXPECT_EQ(ourLink[QStringLiteral("target")].toString(),
              QStringLiteral("file://") + QDir(dir.path()).absoluteFilePath("other%20books/other.ods"));
    EXPECT_EQ(Json(ourLink[QStringLiteral("sheets")]), R"(["Sheet1","Prices"])");
    EXPECT_EQ(Json(ourLink[QStringLiteral("data")]),
              R"({"0":{"A1":42,"A2":2.5,"B1":"pear","C1":"#DIV/0!"},"1":{"A1":7}})");
    // Formulas as LibreOffice reads them from its .xls, results as the .xls
    // stores them (xlrd): LibreOffice stores a text result of a formula as the
    // number 0, though it shows the text when it opens its own .xls.
    const QJsonObject stored = RunCheck({QStringLiteral("stored"), source});
    ASSERT_EQ(stored.size(), 5) << Json(stored);
    const QJsonObject theirs = expected[QStringLiteral("cells")].toObject();
    const QJsonObject again = RunCheck({QStringLiteral("lo"), saved, dir.path()});
    for (const QString& key : stored.keys()) {
        SCOPED_TRACE(key.toStdString());
        const QString formula = theirs[key].toObject()[QStringLiteral("formula")].toString();
        const QString value = stored[key].toVariant().toString();
        const QJsonObject cell = ours[QStringLiteral("cells")].toObject()[key].toObject();
        EXPECT_EQ(cell[QStringLiteral("formula")].toString(), formula);
        EXPECT_EQ(cell[QStringLiteral("value")].toVariant().toString(), value);
        // LibreOffice reads the same formulas and results from our .xlsx.
        const QJsonObject lo = again[QStringLiteral("cells")].toObject()[key].toObject();
        EXPECT_EQ(lo[QStringLiteral("formula")].toString(), formula);
        EXPECT_EQ(lo[QStringLiteral("value")].toVariant().toString(), value);
    }
    EXPECT_EQ(theirs[QStringLiteral("Data!A1")].toObject()[QStringLiteral("formula")].toString(),
              QStringLiteral("=[1]Sheet1!$A$1"));
    EXPECT_EQ(Json(again[QStringLiteral("links")]), Json(expected[QStringLiteral("links")]));

    // Saved again as .xls, the link's records are written back as read.
    TXLSComponent5 xls;
    xls.LoadFromFile(source);
    const QString resaved = dir.filePath(QStringLiteral("again.xls"));
    xls.SaveToFile(resaved);
    const QJsonObject kept = RunCheck({QStringLiteral("lo"), resaved, dir.path()});
    EXPECT_EQ(Json(kept[QStringLiteral("cells")]), Json(expected[QStringLiteral("cells")]));
    EXPECT_EQ(Json(kept[QStringLiteral("links")]), Json(expected[QStringLiteral("links")]));
}

// A link added through the interface to a new .xls: LibreOffice shows the
// formulas naming the other file and the values the link cached.
TEST(ExcelXLinks, AddedToXlsReadByLibreOffice) {
    QTemporaryDir dir;
    const QString other = QDir(dir.path()).absoluteFilePath(QStringLiteral("other books/other.ods"));
    TXLSComponent5 book;
    book.SetVersion(xvExcel97);
    TXLSWorksheet& ws = book.GetItems(0);
    ws.SetName(QStringLiteral("Data"));
    const int n = book.AddExternalBook(QStringLiteral("file://") + other,
                                       {QStringLiteral("Sheet1"), QStringLiteral("My prices")});
    ASSERT_EQ(n, 1);
    TXc12ExternalLink& link = *book.Manager().XLinks().GetItems(0);
    TXc12XSheetData first;
    first.SheetId = 0;
    first.Rows.push_back({0, {Cached(0, 42), Cached(1, QStringLiteral("pear"))}});
    first.Rows.push_back({1, {Cached(0, 2.5)}});
    TXc12XSheetData second;
    second.SheetId = 1;
    second.Rows.push_back({0, {Cached(0, 7)}});
    link.SheetData = {first, second};
    ws.SetAsFormula(0, 0, QStringLiteral("[1]Sheet1!$A$1"));
    ws.SetAsFormula(1, 0, QStringLiteral("[other.ods]Sheet1!$B$1"));
    ws.SetAsFormula(2, 0, QStringLiteral("SUM('[1]My prices'!$A$1,1)"));
    ws.SetAsFormula(3, 0, QStringLiteral("[1]Sheet1!$A$2*2"));
    const QString saved = dir.filePath(QStringLiteral("added.xls"));
    std::vector<QString> warnings;
    book.OnWarning = [&](int, const QString& text) { warnings.push_back(text); };
    book.SaveToFile(saved);
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();

    const QJsonObject lo = RunCheck({QStringLiteral("lo"), saved, dir.path()});
    const QJsonObject cells = lo[QStringLiteral("cells")].toObject();
    // LibreOffice keeps the cells' results as stored (none for new formulas);
    // the link's cached values are in its link part.
    const struct {
        const char* cell;
        const char* formula;
    } cases[] = {
        {"Data!A1", "=[1]Sheet1!$A$1"},
        {"Data!B1", "=[1]Sheet1!$B$1"},
        {"Data!C1", "=SUM('[1]My prices'!$A$1,1)"},
        {"Data!D1", "=[1]Sheet1!$A$2*2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const QJsonObject cell = cells[QLatin1String(c.cell)].toObject();
        EXPECT_EQ(cell[QStringLiteral("formula")].toString(), QLatin1String(c.formula)) << Json(lo);
    }
    const QJsonObject loLink = lo[QStringLiteral("links")].toArray().at(0).toObject();
    EXPECT_TRUE(loLink[QStringLiteral("target")].toString().endsWith(QStringLiteral("other%20books/other.ods")))
        << Json(loLink);
    EXPECT_EQ(Json(loLink[QStringLiteral("sheets")]), R"(["Sheet1","My prices"])");
    EXPECT_EQ(Json(loLink[QStringLiteral("data")]), R"({"0":{"A1":42,"A2":2.5,"B1":"pear"},"1":{"A1":7}})");

    // Read back by the component, the link and the formulas are the same.
    TXLSComponent5 back;
    back.LoadFromFile(saved);
    ASSERT_EQ(back.Manager().XLinks().Count(), 1);
    const TXc12ExternalLink& read = *back.Manager().XLinks().GetItems(0);
    EXPECT_EQ(read.Path, QStringLiteral("file://") + other);
    EXPECT_EQ(read.SheetNames, link.SheetNames);
    ASSERT_EQ(read.SheetData.size(), 2u);
    ASSERT_EQ(read.SheetData[0].Rows.size(), 2u);
    EXPECT_EQ(read.SheetData[0].Rows[0].Cells[1].String, QStringLiteral("pear"));
    EXPECT_EQ(back.GetItems(0).GetAsFormula(1, 0), QStringLiteral("[1]Sheet1!$B$1"));
    EXPECT_EQ(back.GetItems(0).GetAsFormula(2, 0), QStringLiteral("SUM('[1]My prices'!$A$1,1)"));
}

// Names of the other workbook ("[1]!Rate", "[file]!Name") are written as
// external name tokens: xlrd decodes them to a workbook-level reference into
// the link's SUPBOOK and the name's place among its EXTERNNAME records,
// LibreOffice and the component read the formulas back. A name the link does
// not have leaves the value only, with a warning.
TEST(ExcelXLinks, NamesOfTheOtherWorkbookKeepTheirFormulas) {
    QTemporaryDir dir;
    const QString other = QDir(dir.path()).absoluteFilePath(QStringLiteral("other.xls"));
    TXLSComponent5 book;
    book.SetVersion(xvExcel97);
    TXLSWorksheet& ws = book.GetItems(0);
    ws.SetName(QStringLiteral("Data"));
    book.AddExternalBook(QStringLiteral("file://") + other, {QStringLiteral("Sheet1")});
    TXc12ExternalLink& link = *book.Manager().XLinks().GetItems(0);
    link.DefinedNames = {{QStringLiteral("Rate"), QStringLiteral("Sheet1!$A$1"), -1},
                         {QStringLiteral("Total"), QStringLiteral("Sheet1!$A$2"), -1}};
    TXc12XSheetData data;
    data.SheetId = 0;
    data.Rows.push_back({0, {Cached(0, 4)}});
    data.Rows.push_back({1, {Cached(0, 10)}});
    link.SheetData = {data};
    ws.SetAsFormula(0, 0, QStringLiteral("[1]!Rate*2"));
    ws.SetAsFormula(1, 0, QStringLiteral("SUM([other.xls]!total,[1]Sheet1!$A$1)"));
    ws.SetAsFormula(2, 0, QStringLiteral("[1]!Missing+1"));
    const QString saved = dir.filePath(QStringLiteral("names.xls"));
    std::vector<QString> warnings;
    book.OnWarning = [&](int, const QString& text) { warnings.push_back(text); };
    book.SaveToFile(saved);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("cell C1"))) << warnings[0].toStdString();

    const QJsonObject tokens = RunCheck({QStringLiteral("tokens"), saved});
    const QJsonObject formulas = tokens[QStringLiteral("formulas")].toObject();
    const QJsonArray externs = tokens[QStringLiteral("externsheets")].toArray();
    const struct {
        const char* cell;
        int name;  // from 0, as xlrd counts
    } named[] = {{"Data!A1", 0}, {"Data!B1", 1}};
    for (const auto& c : named) {
        SCOPED_TRACE(c.cell);
        const QString text = formulas[QLatin1String(c.cell)].toString();
        static const QRegularExpression re(QStringLiteral("<<Name #(\\d+) in external\\(\\?\\) file #(\\d+)>>"));
        const QRegularExpressionMatch m = re.match(text);
        ASSERT_TRUE(m.hasMatch()) << Json(tokens);
        EXPECT_EQ(m.captured(1).toInt(), c.name);
        // The SUPBOOK after this workbook's own, no particular sheet of it.
        EXPECT_EQ(Json(externs.at(m.captured(2).toInt())), "[1,65534,65534]") << Json(tokens);
    }
    EXPECT_FALSE(formulas.contains(QStringLiteral("Data!C1"))) << Json(tokens);

    const QJsonObject lo = RunCheck({QStringLiteral("lo"), saved, dir.path()});
    const QJsonObject cells = lo[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("Data!A1")].toObject()[QStringLiteral("formula")].toString(),
              QStringLiteral("=[1]!Rate*2"))
        << Json(lo);
    EXPECT_EQ(cells[QStringLiteral("Data!B1")].toObject()[QStringLiteral("formula")].toString(),
              QStringLiteral("=SUM([1]!Total,[1]Sheet1!$A$1)"))
        << Json(lo);

    TXLSComponent5 back;
    back.LoadFromFile(saved);
    ASSERT_EQ(back.Manager().XLinks().Count(), 1);
    const TXc12ExternalLink& read = *back.Manager().XLinks().GetItems(0);
    ASSERT_EQ(read.DefinedNames.size(), 2u);
    EXPECT_EQ(read.DefinedNames[1].Name, QStringLiteral("Total"));
    EXPECT_EQ(back.GetItems(0).GetAsFormula(0, 0), QStringLiteral("[1]!Rate*2"));
    EXPECT_EQ(back.GetItems(0).GetAsFormula(1, 0), QStringLiteral("SUM([1]!Total,[1]Sheet1!$A$1)"));
    // Saved again from what was read, the tokens stay.
    const QString again = dir.filePath(QStringLiteral("again.xls"));
    back.SaveToFile(again);
    EXPECT_EQ(Json(RunCheck({QStringLiteral("tokens"), again})[QStringLiteral("formulas")]),
              Json(tokens[QStringLiteral("formulas")]));
}

// What the .xls records can not hold is refused naming the link, and no file is written.
TEST(ExcelXLinks, XlsRefusesWhatItsRecordsCanNotHold) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::function<void(TXc12ExternalLink&)> change;
        const char* says;
    } cases[] = {
        {"DDE link", [](TXc12ExternalLink& l) { l.DdeService = QStringLiteral("Excel"); }, "DDE links"},
        {"long sheet name", [](TXc12ExternalLink& l) { l.SheetNames << QString(40, u'x'); }, "longer than 31"},
        {"cell beyond column IV",
         [](TXc12ExternalLink& l) {
             TXc12XSheetData d;
             d.Rows.push_back({0, {Cached(300, 1)}});
             l.SheetData.push_back(d);
         },
         "KO1 of sheet \"Sheet1\" lies outside"},
        {"long cached text",
         [](TXc12ExternalLink& l) {
             TXc12XSheetData d;
             d.Rows.push_back({4, {Cached(1, QString(300, u'a'))}});
             l.SheetData.push_back(d);
         },
         "cached text of cell B5"},
        {"cached sheet it does not name",
         [](TXc12ExternalLink& l) {
             TXc12XSheetData d;
             d.SheetId = 5;
             l.SheetData.push_back(d);
         },
         "sheet 6"},
        {"path too long", [](TXc12ExternalLink& l) { l.Path = QStringLiteral("/") + QString(300, u'p'); },
         "longer than an .xls link holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TXLSComponent5 book;
        book.SetVersion(xvExcel97);
        book.AddExternalBook(QStringLiteral("other.xls"), {QStringLiteral("Sheet1")});
        c.change(*book.Manager().XLinks().GetItems(0));
        book.GetItems(0).SetAsFormula(0, 0, QStringLiteral("[1]Sheet1!A1"));
        const QString path = dir.filePath(QStringLiteral("refused.xls"));
        try {
            book.SaveToFile(path);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("external link 1"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}
