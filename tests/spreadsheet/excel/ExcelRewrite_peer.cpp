// Workbooks of LibreOffice and Gnumeric with a chart sheet between their
// worksheets, in Excel 97-2003 and Excel 5.0/95 form, written back with a
// sheet appended or a sheet replaced: every sheet keeps its place, formulas,
// names and chart ranges keep their targets, cells keep values and formats,
// and an Excel 5.0/95 workbook stays one; as xlrd and LibreOffice read them.
#include "spreadsheet/excel/XLSComponent5.h"
#include "support/Peers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString Dir = QStringLiteral(REWRITE_CASES_DIR);
const QString Script = QStringLiteral(REWRITE_CHECK_SCRIPT);
// Each source gives two more files by its stem: places.xls leads to places-append.xls and
// places-replace.xls, written next to it and then read together with it.
const char* const Sources[] = {"places.xls", "places95.xls"};

QString Path(const QString& name) { return Dir + QLatin1Char('/') + name; }

// Cuts at the last dot, so "places95.xls" gives "places95". A name without a dot comes back whole,
// as left() takes a negative length to mean all of it.
QString Stem(const QString& name) { return name.left(name.lastIndexOf(QLatin1Char('.'))); }

// The source with a sheet "Added" after the last one.
void Append(const QString& source, const QString& target) {
    TXLSComponent5 book;
    book.SetFilename(Path(source));
    book.Read();
    TXLSWorksheet& ws = book.Add();
    ws.SetName(QStringLiteral("Added"));
    ws.SetAsString(0, 0, QStringLiteral("added ü"));
    ws.SetAsFloat(1, 0, 42.5);
    // Read takes the file name set before it and Write the one set here. Without this second call
    // the source itself would be the file written to.
    book.SetFilename(Path(target));
    book.Write();
}

// The source with Data written anew in its place.
void Replace(const QString& source, const QString& target) {
    TXLSComponent5 book;
    book.SetFilename(Path(source));
    book.Read();
    // A failure here returns from this function alone: the target is then not written, and Looked
    // goes on to the next file.
    ASSERT_EQ(book.GetItems(0).GetName(), QStringLiteral("Data"));
    TXLSWorksheet& ws = book.Replace(0);
    // Column 0 gets the numbers 10 to 50 and column 1 the texts "neu 1" to "neu 5", ten cells in
    // all. The setters take the column first, then the row.
    for (int r = 0; r < 5; ++r) {
        ws.SetAsFloat(0, r, 10 * (r + 1));
        ws.SetAsString(1, r, QStringLiteral("neu %1").arg(r + 1));
    }
    book.SetFilename(Path(target));
    book.Write();
}

// What the peers read of every workbook, by file name.
QJsonObject& Looked() {
    // Built on the first call and shared by the tests, so any of them can run alone or in any
    // order. The derived workbooks have to be written before the script runs, because it reads
    // them in the same run as the sources.
    static QJsonObject looked = [] {
        QStringList files;
        for (const char* s : Sources) {
            const QString source = QString::fromLatin1(s);
            files << Path(source) << Path(Stem(source) + QStringLiteral("-append.xls"))
                  << Path(Stem(source) + QStringLiteral("-replace.xls"));
            Append(source, Stem(source) + QStringLiteral("-append.xls"));
            Replace(source, Stem(source) + QStringLiteral("-replace.xls"));
        }
        // This one is read but never written here: its LibreOffice reading supplies the formulas
        // that the written workbooks are held to.
        files << Path(QStringLiteral("places-lo.xls"));
        return testsupport::ScriptJson(Script, QStringList{QStringLiteral("look"), Dir} + files);
    }();
    return looked;
}

QJsonObject Of(const QString& file, const char* peer) {
    // A file or peer that is absent gives an empty object, not an error, so a gap shows up only in
    // the comparisons made on the result.
    return Looked()[file].toObject()[QLatin1String(peer)].toObject();
}

// Names as a peer lists them, without those local to the chart sheet: the
// workbook model keeps names local to worksheets only.
QJsonArray Names(const QJsonObject& peer) {
    QJsonArray out;
    // Element 1 of an entry is its scope. It is tested both as the number -2 and as the sheet's
    // title, since the lists of xlrd and of LibreOffice both pass through here.
    for (const QJsonValue& n : peer[QLatin1String("names")].toArray())
        if (n.toArray()[1] != QJsonValue(-2) && n.toArray()[1] != QJsonValue(QStringLiteral("Chart1")))
            out.append(n);
    return out;
}

// An entry is a pair of title and sheet type, 0 for a worksheet and 2 for the chart sheet. With an
// added title the result is the list expected after Append; without one it is the list as read.
QJsonArray SheetList(const QJsonObject& file, const QString& added = QString()) {
    QJsonArray sheets = file[QLatin1String("sheets")].toArray();
    if (!added.isEmpty())
        sheets.append(QJsonArray{added, 0});
    return sheets;
}

}  // namespace

TEST(XlsRewritePeers, SourcesHoldAChartSheetBetweenTheirWorksheets) {
    for (const char* s : Sources) {
        const QJsonObject file = Of(QString::fromLatin1(s), "file");
        // The other tests rest on this order: a chart sheet in the middle makes a sheet's place
        // among all sheets differ from its place among the worksheets. Other is the third sheet
        // but the second worksheet.
        EXPECT_EQ(file[QLatin1String("sheets")].toArray(),
                  (QJsonArray{QJsonArray{QStringLiteral("Data"), 0}, QJsonArray{QStringLiteral("Chart1"), 2},
                              QJsonArray{QStringLiteral("Other"), 0}}))
            << s;
    }
    // Excel 5.0/95 keeps its workbook in a stream called "Book", where Excel 97 and later use
    // "Workbook".
    EXPECT_EQ(Of(QStringLiteral("places95.xls"), "file")[QLatin1String("stream")], QStringLiteral("Book"));
}

TEST(XlsRewritePeers, AppendedSheetComesLastAndTheRestStays) {
    for (const char* s : Sources) {
        const QString source = QString::fromLatin1(s), written = Stem(source) + QStringLiteral("-append.xls");
        const std::string what = written.toStdString();
        EXPECT_EQ(SheetList(Of(written, "file")), SheetList(Of(source, "file"), QStringLiteral("Added"))) << what;
        EXPECT_EQ(Of(written, "file")[QLatin1String("stream")], Of(source, "file")[QLatin1String("stream")]) << what;
        // The same peer reads the workbook before and after, so its own way of showing things
        // cancels out and only a change made by the rewrite is left.
        const QJsonObject before = Of(source, "xlrd"), after = Of(written, "xlrd");
        EXPECT_EQ(Names(after), Names(before)) << what;
        const QJsonObject cells = after[QLatin1String("cells")].toObject();
        for (const QString& sheet : {QStringLiteral("Data"), QStringLiteral("Other")})
            EXPECT_EQ(cells[sheet], before[QLatin1String("cells")].toObject()[sheet])
                << what << " " << sheet.toStdString();
        const QJsonObject added = cells[QStringLiteral("Added")].toObject();
        EXPECT_EQ(added[QLatin1String("0,0")].toArray()[1], QStringLiteral("added ü")) << what;
        // The script's keys are row first, then column, the other way round from the setters:
        // SetAsFloat(1, 0, 42.5) in Append is found under "0,1". Element 1 of a cell's entry is
        // its value.
        EXPECT_EQ(added[QLatin1String("0,1")].toArray()[1], 42.5) << what;
        // LibreOffice sees the sheets, names and chart range it saved before Gnumeric took
        // the workbook, and the new sheet.
        const QJsonObject lo = Of(written, "lo");
        EXPECT_EQ(lo[QLatin1String("sheets")].toArray(), (QJsonArray{QStringLiteral("Data"), QStringLiteral("Chart1"),
                                                                     QStringLiteral("Other"), QStringLiteral("Added")}))
            << what;
        EXPECT_EQ(lo[QLatin1String("charts")].toArray(), (QJsonArray{QStringLiteral("Data!$A$1:$A$5")})) << what;
        EXPECT_EQ(Names(lo), Names(Of(source, "lo"))) << what;
    }
}

TEST(XlsRewritePeers, FormulasOfTheWrittenWorkbookTargetTheirSheets) {
    const QJsonObject made = Of(QStringLiteral("places-lo.xls"), "lo");
    for (const char* s : Sources) {
        for (const QString& suffix : {QStringLiteral("-append.xls"), QStringLiteral("-replace.xls")}) {
            const QString written = Stem(QString::fromLatin1(s)) + suffix;
            const QJsonObject other =
                Of(written, "lo")[QLatin1String("cells")].toObject()[QStringLiteral("Other")].toObject();
            const QJsonObject wanted = made[QLatin1String("cells")].toObject()[QStringLiteral("Other")].toObject();
            // Element 0 is the formula's text and element 1 its value. Only the text is compared,
            // because a replaced Data sheet changes the values.
            for (const QString& cell :
                 {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4")})
                EXPECT_EQ(other[cell].toArray()[0], wanted[cell].toArray()[0])
                    << written.toStdString() << " " << cell.toStdString();
        }
    }
}

TEST(XlsRewritePeers, ReplacedSheetKeepsItsPlaceAndItsReferences) {
    for (const char* s : Sources) {
        const QString source = QString::fromLatin1(s), written = Stem(source) + QStringLiteral("-replace.xls");
        const std::string what = written.toStdString();
        EXPECT_EQ(SheetList(Of(written, "file")), SheetList(Of(source, "file"))) << what;
        const QJsonObject after = Of(written, "xlrd");
        EXPECT_EQ(Names(after), Names(Of(source, "xlrd"))) << what;
        const QJsonObject data = after[QLatin1String("cells")].toObject()[QStringLiteral("Data")].toObject();
        // Five rows of two columns. A cell left over from the old sheet would raise the count.
        EXPECT_EQ(data.size(), 10) << what;
        EXPECT_EQ(data[QLatin1String("4,0")].toArray()[1], 50) << what;
        EXPECT_EQ(data[QLatin1String("4,1")].toArray()[1], QStringLiteral("neu 5")) << what;
        // The formulas on Data's cells see the new values.
        const QJsonObject lo = Of(written, "lo");
        EXPECT_EQ(
            lo[QLatin1String("cells")].toObject()[QStringLiteral("Other")].toObject()[QLatin1String("A1")].toArray()[1],
            40)
            << what;
        EXPECT_EQ(lo[QLatin1String("charts")].toArray(), (QJsonArray{QStringLiteral("Data!$A$1:$A$5")})) << what;
    }
}

TEST(XlsRewritePeers, Excel95WorkbookStaysOne) {
    for (const QString& suffix : {QStringLiteral("-append.xls"), QStringLiteral("-replace.xls")}) {
        const QString written = QStringLiteral("places95") + suffix;
        EXPECT_EQ(Of(written, "file")[QLatin1String("stream")], QStringLiteral("Book")) << written.toStdString();
        // These are xlrd's version numbers for Excel 5.0 and Excel 95. A missing entry reads as 0
        // and fails the check too.
        const int biff = Of(written, "xlrd")[QLatin1String("biff")].toInt();
        EXPECT_TRUE(biff == 50 || biff == 70) << written.toStdString() << " " << biff;
    }
}
