// The parts the writer makes for a sheet (comments, their VML drawing, a table,
// a drawing and its image, the printer settings, a read table's query
// table) in a package whose unknown parts (of the workbook, and of a sheet
// written later) already hold the first names of each kind: every kept part goes back unchanged under its
// name, the made parts take the next free ones, the sheet names them by the
// ids they got, the content types are those of their kinds, and openpyxl and
// LibreOffice read the note, the table and the picture.
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSRange5.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "XlsxPeerScript.h"
#include "XlsxReadTestUtil.h"

namespace xlsx_made_parts_test {

using xlsxpeer::PartOf;
using xlsxpeer::WriteFile;

const QString Script = QStringLiteral(QUORLANE_SHEET_PARTS_SCRIPT);

// Passes the command word first and the workbook path second. The output is returned untrimmed, so
// callers search it for fragments or compare it whole with another run of the same command.
QString RunScript(const QString& command, const QString& path) {
    return xlsxpeer::PeerScriptOutput(Script, {command, path}, 120000);
}

// The explicit length is needed because the bytes contain zeros: built from the bare literal, the
// array would end before the first zero, after 8 bytes. The three rows hold 24, 23 and 22 bytes,
// 69 together, so a change to the bytes has to change the number too.
const QByteArray Png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0"
    "\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// Seven letters, each followed by a zero byte, make 14. Without the length the array would hold
// just the first letter, and the comparison after writing would prove next to nothing.
const QByteArray PrinterSettings("D\0E\0V\0M\0O\0D\0E\0", 14);
// Compared byte for byte after the write, although the part has by then moved to another number.
const QByteArray QueryTable =
    "<queryTable xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "name=\"q\" connectionId=\"1\"/>";

// Unknown parts related from the workbook under the names the writer's own
// parts would take first.
const struct {
    // Path inside the package, without a leading slash. It has to begin with "xl/", because
    // Package() cuts those three characters off to get a target relative to the workbook's folder.
    const char* Part;
    QByteArray Content;
} Squatters[] = {
    {"xl/comments1.xml", "<custom n=\"1\"/>"},     {"xl/drawings/vmlDrawing1.vml", "<custom n=\"2\"/>"},
    {"xl/tables/table1.xml", "<custom n=\"3\"/>"}, {"xl/drawings/drawing1.xml", "<custom n=\"4\"/>"},
    {"xl/media/image1.png", "not an image"},       {"xl/queryTables/queryTable1.xml", "<custom n=\"5\"/>"},
};

// Shared by comments2.xml and table2.xml, which hang on the second sheet. With number 1 held by
// the squatters and 2 by these, the made comments and table must become comments3.xml and
// table3.xml.
const QByteArray LaterSquatter = "<custom n=\"later\"/>";
const QByteArray WorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const QByteArray Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray Rels = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in a slash so that a short type name can be appended. TargetOf and PartOfType rely on that
// slash when they look for the type at the end of the address.
const QByteArray Office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The arguments go into the attributes unescaped, so they must not contain quotes or markup
// characters. Starting with a QByteArray makes the following plus signs join strings, which two
// bare character pointers could not do.
QByteArray Relationship(const char* id, const char* type, const char* target) {
    return QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + Office + type + "\" Target=\"" + target + "\"/>";
}

// One sheet with printer settings its page setup names and a table read with
// its query table; unknown parts related from the workbook.
QByteArray Package() {
    // The ids rId3 and rId4 must match the relationships set just below. D1 holds the text C
    // because it is the header cell of the read table, whose one column has that name.
    xlsxread::TParts p = xlsxread::OneSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>C</t></is></c></row>"
        "</sheetData><pageSetup paperSize=\"9\" r:id=\"rId3\"/><tableParts count=\"1\"><tablePart r:id=\"rId4\"/>"
        "</tableParts>");
    // Targets are relative to xl/worksheets, the folder of the sheet, so each one climbs a level
    // first: "../tables/table5.xml" means xl/tables/table5.xml.
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        "<Relationships xmlns=\"" + Rels + "\">" +
        Relationship("rId3", "printerSettings", "../printerSettings/printerSettings1.bin") +
        Relationship("rId4", "table", "../tables/table5.xml") + "</Relationships>";
    p["xl/printerSettings/printerSettings1.bin"] = PrinterSettings;
    // The read table has id 5 and covers D1:D2, which leaves id 1 and the range A1:B4 free for the
    // table the test adds.
    p["xl/tables/table5.xml"] = "<table xmlns=\"" + Main +
                                "\" id=\"5\" name=\"Query\" displayName=\"Query\" ref=\"D1:D2\" "
                                "tableType=\"queryTable\"><tableColumns count=\"1\"><tableColumn id=\"1\" "
                                "name=\"C\" queryTableFieldId=\"1\"/></tableColumns></table>";
    // The query table starts as number 3 while number 1 is taken by a squatter and 2 is free. The
    // test expects the writer to give it number 2, so this also covers the renaming of a part that
    // was read.
    p["xl/tables/_rels/table5.xml.rels"] = "<Relationships xmlns=\"" + Rels + "\">" +
                                           Relationship("rId1", "queryTable", "../queryTables/queryTable3.xml") +
                                           "</Relationships>";
    p["xl/queryTables/queryTable3.xml"] = QueryTable;
    p["[Content_Types].xml"].replace("</Types>",
                                     "<Override PartName=\"/xl/tables/table5.xml\" ContentType=\"application/"
                                     "vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/><Override "
                                     "PartName=\"/xl/queryTables/queryTable3.xml\" ContentType=\"application/"
                                     "vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml\"/></Types>");
    // Collects the extra workbook relationships, which are inserted in one go before the closing
    // tag. The six squatters get rId20 to rId25, clear of the rId2 used by the second sheet.
    QByteArray rels;
    int id = 20;
    for (const auto& s : Squatters) {
        // Cutting three characters turns "xl/comments1.xml" into "comments1.xml", the target as
        // seen from the workbook. The relationship type is none of the office ones, so the part's
        // name is the one thing that suggests a kind.
        rels += "<Relationship Id=\"rId" + QByteArray::number(id++) +
                "\" Type=\"http://example.com/custom\" Target=\"" + QByteArray(s.Part).mid(3) + "\"/>";
        p[QString::fromLatin1(s.Part)] = s.Content;
    }
    // A second sheet whose unknown parts are written after the first sheet's.
    rels += Relationship("rId2", "worksheet", "worksheets/sheet2.xml");
    p["xl/_rels/workbook.xml.rels"].replace("</Relationships>", rels + "</Relationships>");
    // The id here must be the one given to the second worksheet relationship above, otherwise the
    // sheet entry points to nothing.
    p["xl/workbook.xml"].replace("</sheets>", "<sheet name=\"Later\" sheetId=\"2\" r:id=\"rId2\"/></sheets>");
    p["xl/worksheets/sheet2.xml"] = "<worksheet xmlns=\"" + Main + "\"><sheetData/></worksheet>";
    // These two parts are reachable through the second sheet alone. The names for the first
    // sheet's made parts are therefore right only if the writer takes into account what a later
    // sheet still has to write.
    p["xl/worksheets/_rels/sheet2.xml.rels"] =
        "<Relationships xmlns=\"" + Rels + "\"><Relationship Id=\"rId1\" Type=\"http://example.com/custom\" " +
        "Target=\"../comments2.xml\"/><Relationship Id=\"rId2\" Type=\"http://example.com/custom\" " +
        "Target=\"../tables/table2.xml\"/></Relationships>";
    p["xl/comments2.xml"] = LaterSquatter;
    p["xl/tables/table2.xml"] = LaterSquatter;
    p["[Content_Types].xml"].replace(
        "</Types>", "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + WorksheetType + "\"/></Types>");
    return xlsxread::Zip(p);
}

// The target of the sheet's relationship with that id and type ("" when none).
QString TargetOf(const QByteArray& rels, const QString& id, const QString& type) {
    // The blank after the element name keeps the enclosing Relationships element out of the
    // matches.
    const QRegularExpression re(QStringLiteral("<Relationship [^>]*>"));
    for (auto it = re.globalMatch(QString::fromUtf8(rels)); it.hasNext();) {
        const QString r = it.next().captured(0);
        // The closing quote stops rId2 from matching rId20, and the slash before the type stops
        // "table" from matching a type that merely ends in the same letters.
        if (r.contains(QStringLiteral("Id=\"%1\"").arg(id)) && r.contains(QStringLiteral("/%1\"").arg(type))) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Target=\"([^\"]*)\"")).match(r);
            return m.captured(1);
        }
    }
    return {};
}

// The content type the package declares for a part: its Override, else the Default of its extension.
QString ContentTypeOf(const QByteArray& types, const QString& part, bool& overridden) {
    const QString text = QString::fromUtf8(types);
    const QRegularExpression re(QStringLiteral("<(Override|Default) [^>]*>"));
    QString byDefault;
    // Reset first, so that a caller's earlier value cannot survive when nothing but a Default, or
    // no entry, is found.
    overridden = false;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString e = it.next().captured(0);
        const QString type = QRegularExpression(QStringLiteral("ContentType=\"([^\"]*)\"")).match(e).captured(1);
        // Part names in the content types begin with a slash, the paths used here do not. An
        // Override settles the answer at once, wherever it stands in the list.
        if (e.contains(QStringLiteral("PartName=\"/%1\"").arg(part))) {
            overridden = true;
            return type;
        }
        // A Default is just remembered, as an Override for the same part may still follow. For
        // xl/media/image2.png the text after the last dot, "png", is what must equal the
        // extension.
        if (e.contains(QStringLiteral("Extension=\"%1\"").arg(part.section(QLatin1Char('.'), -1))))
            byDefault = type;
    }
    return byDefault;
}

// Adds a note, a table and a picture to the loaded sheet, saves once, and then follows each made
// part from the element that names it through the relationship to its path and content type.
TEST(XlsxMadeParts, MadePartsPassOverKeptNamesAndAreTypedByKind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TXLSComponent5 book;
    book.LoadFromBytes(Package());
    TXc12DataWorksheet& sheet = *book.Manager().Worksheets().GetItems(0);
    TXc12Comment* c = sheet.Comments().Add();
    // Columns and rows count from zero, so column 2 and row 0 are the cell C1 that both readers
    // must report below.
    c->Col = 2;
    c->Row = 0;
    c->Text = QStringLiteral("Made note");
    c->Author = sheet.Comments().FindOrAddAuthor(QStringLiteral("Quorlane"));
    c->SetDefaultAnchor();
    TXc12Table* t = sheet.Tables().Add();
    t->Id = 1;
    t->Name = t->DisplayName = QStringLiteral("Made");
    // The area is zero-based with the column before the row: from 0, 0 to 1, 3 is A1:B4. Its
    // header cells A1 and B1 hold the same texts as the column names set next.
    t->Ref = MakeCellArea(0, 0, 1, 3);
    for (const char* name : {"A", "B"}) {
        TXc12TableColumn* col = t->Columns.Add();
        // Count() is read after Add(), so the ids run 1, 2.
        col->Id = t->Columns.Count();
        col->Name = QString::fromLatin1(name);
    }
    TXLSPicture picture;
    picture.Data = Png;
    // Zero-based again: column 4 and row 4 are E5, the cell expected in the readers' output.
    picture.Col = 4;
    picture.Row = 4;
    ASSERT_TRUE(book.InsertPicture(picture, 0));

    const QByteArray written = book.SaveToBytes();
    const QString path = dir.filePath(QStringLiteral("made.xlsx"));
    WriteFile(path, written);
    for (const auto& s : Squatters)
        EXPECT_EQ(PartOf(written, QString::fromLatin1(s.Part)), s.Content) << s.Part;
    for (const char* later : {"xl/comments2.xml", "xl/tables/table2.xml"})
        EXPECT_EQ(PartOf(written, QString::fromLatin1(later)), LaterSquatter) << later;

    const QByteArray ws = PartOf(written, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray wsRels = PartOf(written, QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
    // The made drawing must be number 2 because drawing1.xml is a squatter. The read table, in
    // contrast, keeps its name, so its relationships are still looked up under table5.xml.
    const QByteArray drawingRels = PartOf(written, QStringLiteral("xl/drawings/_rels/drawing2.xml.rels"));
    const QByteArray tableRels = PartOf(written, QStringLiteral("xl/tables/_rels/table5.xml.rels"));
    const QByteArray types = PartOf(written, QStringLiteral("[Content_Types].xml"));
    const QString ct = QStringLiteral("application/vnd.openxmlformats-officedocument.");
    const struct {
        const char* Element;  // of the part that names it; nullptr for the comments, which no element names
        // Null stands for the made drawing part, which is read after this table. It goes unused
        // where Element is null as well.
        const QByteArray* From;
        const QByteArray* FromRels;
        const char* Type;
        const char* Target;
        QString ContentType;
        // Whether the type must come from an Override. Several kinds share the xml extension, so
        // one Default cannot tell them apart; the vml, png and bin parts are expected to go by
        // their extension.
        bool Override;
    } cases[] = {
        {nullptr, &ws, &wsRels, "comments", "../comments3.xml", ct + "spreadsheetml.comments+xml", true},
        {"legacyDrawing", &ws, &wsRels, "vmlDrawing", "../drawings/vmlDrawing2.vml", ct + "vmlDrawing", false},
        {"tablePart", &ws, &wsRels, "table", "../tables/table3.xml", ct + "spreadsheetml.table+xml", true},
        {"drawing", &ws, &wsRels, "drawing", "../drawings/drawing2.xml", ct + "drawing+xml", true},
        {"a:blip", nullptr, &drawingRels, "image", "../media/image2.png", QStringLiteral("image/png"), false},
        {"pageSetup", &ws, &wsRels, "printerSettings", "../printerSettings/printerSettings1.bin",
         ct + "spreadsheetml.printerSettings", false},
        {nullptr, nullptr, &tableRels, "queryTable", "../queryTables/queryTable2.xml",
         ct + "spreadsheetml.queryTable+xml", true},
    };
    const QByteArray drawing = PartOf(written, QStringLiteral("xl/drawings/drawing2.xml"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Type);
        const QByteArray& from = k.From ? *k.From : drawing;
        if (k.Element) {
            // One of the elements of that name names the part by its relationship id.
            const QRegularExpression re(QStringLiteral("<%1 [^>]*r:(id|embed)=\"([^\"]*)\"").arg(k.Element));
            // The sheet has two tablePart elements, one for the read table and one for the made
            // table, so the targets are collected and the expected one may be any of them.
            QStringList targets;
            for (auto it = re.globalMatch(QString::fromUtf8(from)); it.hasNext();)
                targets << TargetOf(*k.FromRels, it.next().captured(2), QString::fromLatin1(k.Type));
            EXPECT_TRUE(targets.contains(QString::fromLatin1(k.Target))) << targets.join(u' ').toStdString() << "\n"
                                                                         << from.toStdString() << "\n"
                                                                         << k.FromRels->toStdString();
        } else {
            // With no element to start from, the target is looked up directly in the
            // relationships.
            EXPECT_TRUE(k.FromRels->contains(QByteArray("Target=\"") + k.Target + "\"")) << k.FromRels->toStdString();
        }
        // Keeps what follows the "../": "../comments3.xml" becomes xl/comments3.xml. This works
        // because the folders the targets start from lie one level below xl.
        const QString part = QStringLiteral("xl/") + QString::fromLatin1(k.Target).section(QStringLiteral("../"), -1);
        EXPECT_FALSE(PartOf(written, part).isEmpty()) << part.toStdString();
        bool overridden = false;
        EXPECT_EQ(ContentTypeOf(types, part, overridden), k.ContentType) << types.toStdString();
        EXPECT_EQ(overridden, k.Override) << types.toStdString();
    }

    EXPECT_EQ(PartOf(written, QStringLiteral("xl/printerSettings/printerSettings1.bin")), PrinterSettings);
    // Same bytes as were read from queryTable3.xml, now under the next free number.
    EXPECT_EQ(PartOf(written, QStringLiteral("xl/queryTables/queryTable2.xml")), QueryTable);
    // No relationship without its part, no part without a content type, no r:id without its relationship.
    EXPECT_EQ(
        xlsxpeer::PeerScriptOutput(QStringLiteral(QUORLANE_KEEP_SCRIPT), {QStringLiteral("check"), path}).trimmed(),
        "ok");

    // openpyxl and LibreOffice read the made parts.
    const QString read = RunScript(QStringLiteral("read"), path);
    for (const char* line : {"comment C1 Made note Quorlane", "table Made A1:B4 ['A', 'B']"})
        EXPECT_TRUE(read.contains(QString::fromLatin1(line))) << line << "\n" << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("image E5"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("table Query D1:D2 ['C']"))) << read.toStdString();
    const QString office = RunScript(QStringLiteral("loread"), path);
    EXPECT_TRUE(office.contains(QStringLiteral("comment C1 Made note")) &&
                office.contains(QStringLiteral("table Made A1:B4 ['A', 'B']")) &&
                office.contains(QStringLiteral("image E5")))
        << office.toStdString();
}

// The part a relationship of that type names, from the folder of the part
// whose relationships these are ("" when none).
QString PartOfType(const QByteArray& rels, const QString& folder, const QString& type) {
    const QRegularExpression re(QStringLiteral("<Relationship [^>]*>"));
    for (auto it = re.globalMatch(QString::fromUtf8(rels)); it.hasNext();) {
        const QString r = it.next().captured(0);
        // The first relationship of the type wins. Cleaning the joined path resolves the climb:
        // xl/worksheets with "../drawings/drawing1.xml" gives xl/drawings/drawing1.xml, the form
        // PartOf is given elsewhere.
        if (r.contains(QStringLiteral("/%1\"").arg(type)))
            return QDir::cleanPath(folder + QLatin1Char('/') +
                                   QRegularExpression(QStringLiteral("Target=\"([^\"]*)\"")).match(r).captured(1));
    }
    return {};
}

QString RelsOf(const QString& part) {
    // Relationships sit in a _rels folder beside their part: xl/charts/chart1.xml gives
    // xl/charts/_rels/chart1.xml.rels.
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return part.left(slash) + QStringLiteral("/_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Charts of two sheets, each with a colour and a style part, written twice:
// each chart is numbered by the write and takes its own colour and style
// parts along under its number, as the parts of their kinds.
TEST(XlsxMadeParts, ChartsTakeTheirColourAndStylePartsAlong) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("charts.xlsx"));
    RunScript(QStringLiteral("chart"), made);
    // Baseline for both rounds. Counting two charts first makes sure that the later comparison is
    // not between two outputs without charts.
    const QString before = RunScript(QStringLiteral("read"), made);
    ASSERT_EQ(before.count(QStringLiteral("chart BarChart")), 2) << before.toStdString();
    TXLSComponent5 book;
    book.LoadFromBytes(xlsxpeer::ReadFile(made));
    // Declared outside the loop because LibreOffice reads the last round's file after it.
    QString path;
    // The book is loaded once and saved twice, so the second round shows that the first save left
    // the model fit to be written again with the same numbering.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QByteArray written = book.SaveToBytes();
        path = dir.filePath(QStringLiteral("again%1.xlsx").arg(round));
        WriteFile(path, written);
        const QByteArray types = PartOf(written, QStringLiteral("[Content_Types].xml"));
        for (int sheet = 1; sheet <= 2; ++sheet) {
            // Walks from sheet to drawing to chart, resolving each target against the folder of
            // the part that owns the relationship.
            const QString drawing =
                PartOfType(PartOf(written, QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(sheet)),
                           QStringLiteral("xl/worksheets"), QStringLiteral("drawing"));
            const QString chart =
                PartOfType(PartOf(written, RelsOf(drawing)), QStringLiteral("xl/drawings"), QStringLiteral("chart"));
            ASSERT_TRUE(chart.startsWith(QStringLiteral("xl/charts/chart"))) << chart.toStdString();
            // "xl/charts/chart" is 15 characters and ".xml" is 4, so xl/charts/chart1.xml leaves
            // "1". The assertion before it guarantees the prefix.
            const QString number = chart.mid(15).chopped(4);
            // Read as chart5 and chart7, the charts are numbered by the write.
            EXPECT_EQ(number.toInt(), sheet);
            const QByteArray chartRels = PartOf(written, RelsOf(chart));
            const struct {
                const char* Type;
                const char* Stem;
                const char* ContentType;
                // The id the part must carry: 10 and 20 for the first sheet, 11 and 21 for the
                // second. They differ so that swapped parts would be noticed even under correct
                // names.
                int Id;
            } parts[] = {{"chartColorStyle", "colors", "application/vnd.ms-office.chartcolorstyle+xml", 9 + sheet},
                         {"chartStyle", "style", "application/vnd.ms-office.chartstyle+xml", 19 + sheet}};
            for (const auto& k : parts) {
                const QString part = PartOfType(chartRels, QStringLiteral("xl/charts"), QString::fromLatin1(k.Type));
                EXPECT_EQ(part, QStringLiteral("xl/charts/%1%2.xml").arg(QLatin1String(k.Stem), number))
                    << chartRels.toStdString();
                EXPECT_TRUE(PartOf(written, part).contains(QStringLiteral("id=\"%1\"").arg(k.Id).toUtf8()))
                    << part.toStdString();
                bool overridden = false;
                EXPECT_EQ(ContentTypeOf(types, part, overridden), QLatin1String(k.ContentType));
                EXPECT_TRUE(overridden);
            }
        }
        EXPECT_EQ(
            xlsxpeer::PeerScriptOutput(QStringLiteral(QUORLANE_KEEP_SCRIPT), {QStringLiteral("check"), path}).trimmed(),
            "ok");
        // The whole output must be equal, so any difference openpyxl sees against the source file
        // fails the round.
        EXPECT_EQ(RunScript(QStringLiteral("read"), path), before);
    }
    const QString office = RunScript(QStringLiteral("loread"), path);
    EXPECT_EQ(office.count(QStringLiteral("chart BarChart")), 2) << office.toStdString();
}

}  // namespace xlsx_made_parts_test
