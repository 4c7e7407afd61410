// External links, connections and pivot caches: workbooks made by LibreOffice
// (formulas naming another workbook, a pilot table) and by openpyxl (given an
// external book with cached values of every type, an OLE link, a DDE link and
// a connections part) read into the model and written from it, with and
// without an appended sheet. The link parts compare equal element by element,
// the caches and connections as well, and openpyxl and LibreOffice read the
// same formulas, cached values, links and pilot tables from both.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"
#include "spreadsheet/excel/XLSComponent5.h"

namespace {

using xlsxpeer::ReadFile;
using xlsxpeer::WriteFile;

const QString Script = QStringLiteral(QUORLANE_LINKS_SCRIPT);

QString LinksScript(const QStringList& args) { return xlsxpeer::PeerScriptOutput(Script, args).trimmed(); }

struct TWritten {
    QString Again, Appended;
};

// The workbook read and written back, then written again with a sheet appended.
TWritten WriteBack(const QString& source, const QString& dir) {
    const QString stem = dir + QLatin1Char('/') + QFileInfo(source).completeBaseName();
    TWritten out{stem + QStringLiteral(".again.xlsx"), stem + QStringLiteral(".appended.xlsx")};
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(source));
    WriteFile(out.Again, book.SaveToBytes());
    book.Add();
    WriteFile(out.Appended, book.SaveToBytes());
    return out;
}

}  // namespace

TEST(XlsxLinks, PeerWorkbooksWrittenBackWithAndWithoutAnAppendedSheet) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("made"));
    const QStringList names = LinksScript({QStringLiteral("make"), made}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(names.size(), 3);
    for (const QString& name : names) {
        const QString source = made + QLatin1Char('/') + name;
        const TWritten w = WriteBack(source, dir.path());
        EXPECT_EQ(LinksScript({QStringLiteral("compare"), source, w.Again}), QStringLiteral("ok"))
            << name.toStdString();
        EXPECT_EQ(LinksScript({QStringLiteral("compare"), source, w.Appended}), QStringLiteral("ok"))
            << name.toStdString();
        EXPECT_EQ(LinksScript({QStringLiteral("office"), source, w.Again, w.Appended}), QStringLiteral("ok"))
            << name.toStdString();
    }
}

// Every kind of cached value, the DDE and OLE items, and the connections land
// in the model; a change made there is what the file gets.
TEST(XlsxLinksModel, CachedValuesLandInTheModelAndAreWrittenFromIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(LinksScript({QStringLiteral("fixtures"), dir.path()}), QString());
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(dir.filePath(QStringLiteral("fixture.xlsx"))));
    TXc12DataXLinks& links = book.Manager().XLinks();
    ASSERT_EQ(links.Count(), 2);
    TXc12ExternalLink& xbook = *links.GetItems(0);
    EXPECT_EQ(xbook.Path, QStringLiteral("prices list.xlsx"));
    EXPECT_EQ(xbook.PathTarget, QStringLiteral("prices%20list.xlsx"));
    ASSERT_EQ(xbook.DefinedNames.size(), 2u);
    EXPECT_EQ(xbook.DefinedNames[1].SheetId, 1);
    ASSERT_EQ(xbook.SheetData.size(), 2u);
    ASSERT_EQ(xbook.SheetData[0].Rows.size(), 2u);
    const std::vector<TXc12XCell>& first = xbook.SheetData[0].Rows[0].Cells;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].String, QStringLiteral(" tea  for two "));  // blanks at the ends kept
    EXPECT_EQ(first[1].Number, 0.1);
    EXPECT_EQ(first[2].Kind, 4);  // a shared-string typed value, kept with its type
    EXPECT_EQ(first[2].Type, QStringLiteral("s"));
    const std::vector<TXc12XCell>& third = xbook.SheetData[0].Rows[1].Cells;
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(third[2].ValueMetadata, 1);
    EXPECT_EQ(third[3].Kind, 0);
    EXPECT_FALSE(third[3].HasValue);
    const TXc12ExternalLink& ole = *links.GetItems(1);
    EXPECT_TRUE(ole.IsOle());
    EXPECT_EQ(ole.Path, QStringLiteral("file:///C:/docs/drawing.vsd"));
    ASSERT_EQ(ole.OleItems.size(), 2u);
    EXPECT_TRUE(ole.OleItems[0].Icon);
    EXPECT_FALSE(book.Manager().Workbook().Connections.IsEmpty());

    xbook.SheetData[0].Rows[0].Cells[1].Number = 0.25;
    xbook.SheetNames[1] = QStringLiteral("Stock 2");
    xbook.Path = QStringLiteral("other prices.xlsx");
    xbook.SheetData[0].Rows.pop_back();  // row 3 goes with what was nested in it
    const QString changed = dir.filePath(QStringLiteral("changed.xlsx"));
    WriteFile(changed, book.SaveToBytes());
    const QString part = LinksScript({QStringLiteral("linkbytes"), changed}).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(part.contains(QStringLiteral("<v>0.25</v>"))) << part.toStdString();
    EXPECT_TRUE(part.contains(QStringLiteral("<sheetName val=\"Stock 2\""))) << part.toStdString();
    EXPECT_TRUE(part.contains(QStringLiteral("<v> tea  for two </v>"))) << part.toStdString();
    EXPECT_TRUE(part.contains(QStringLiteral("<x14:note text=\"kept\""))) << part.toStdString();
    // Content of other namespaces nested in the cached data stays where it was.
    QString flat = part;
    flat.remove(QLatin1Char('\r'))
        .replace(QStringLiteral(" />"), QStringLiteral("/>"))
        .replace(QStringLiteral("\" >"), QStringLiteral("\">"));
    for (const char* nested :
         {"<sheetNames><sheetName val=\"Prices\"/><sheetName val=\"Stock 2\"/><x14:names n=\"2\"/></sheetNames>",
          "<sheetDataSet x14:set=\"s\"><sheetData sheetId=\"0\" x14:state=\"cached\"><x14:first/>"
          "<row r=\"1\" x14:height=\"2\"><cell r=\"A1\" t=\"str\">",
          "</cell><x14:between at=\"A1\"/><cell r=\"B1\" x14:flag=\"1\"><v>0.25</v><x14:cellNote text=\"after\"/>"
          "</cell><cell r=\"C1\" t=\"s\"><x14:before/><v>3</v></cell></row><x14:last/></sheetData>"
          "<x14:between at=\"sheetData\"/><sheetData sheetId=\"1\""})
        EXPECT_TRUE(flat.contains(QLatin1String(nested))) << nested << "\n" << part.toStdString();
    EXPECT_FALSE(part.contains(QStringLiteral("{D3}"))) << part.toStdString();
    const QString peer = xlsxpeer::PeerScriptOutput(
        QStringLiteral("-c"), {QStringLiteral("import sys, openpyxl\n"
                                              "l = openpyxl.load_workbook(sys.argv[1])._external_links[0]\n"
                                              "print(l.file_link.Target)"),
                               changed});
    EXPECT_EQ(peer.trimmed(), QStringLiteral("other%20prices.xlsx"));

    TXLSComponent5 dde;
    dde.LoadFromBytes(ReadFile(dir.filePath(QStringLiteral("dde.xlsx"))));
    ASSERT_EQ(dde.Manager().XLinks().Count(), 1);
    const TXc12ExternalLink& d = *dde.Manager().XLinks().GetItems(0);
    EXPECT_EQ(d.DdeTopic, QStringLiteral("C:\\data\\[prices.xlsx]Prices"));
    ASSERT_EQ(d.DdeItems.size(), 3u);
    ASSERT_EQ(d.DdeItems[0].Values.size(), 4u);
    const int kinds[] = {4, 3, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.DdeItems[0].Values[size_t(i)].Kind, kinds[i]) << i;
    EXPECT_FALSE(d.DdeItems[1].HasValues);
    ASSERT_EQ(d.DdeItems[2].Values.size(), 2u);
    EXPECT_EQ(d.DdeItems[2].Values[1].Number, -3e-7);
}

// A link part that is not XML keeps its place among the links (formulas name
// links by position) and goes back as it was, with a warning.
TEST(XlsxLinksModel, UnreadableLinkKeepsItsPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(LinksScript({QStringLiteral("fixtures"), dir.path()}), QString());
    const QString source = dir.filePath(QStringLiteral("broken.xlsx"));
    TXLSComponent5 book;
    book.LoadFromBytes(ReadFile(source));
    ASSERT_EQ(book.Manager().XLinks().Count(), 2);
    EXPECT_TRUE(book.Manager().XLinks().GetItems(1)->IsOle());
    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    WriteFile(again, book.SaveToBytes());
    const QStringList parts = LinksScript({QStringLiteral("linkbytes"), again}).split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QStringLiteral("<externalLink><externalBook"));
    EXPECT_TRUE(parts[1].contains(QStringLiteral("progId=\"Visio.Drawing.11\""))) << parts[1].toStdString();
}
