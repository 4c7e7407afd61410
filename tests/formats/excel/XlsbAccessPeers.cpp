// The table access over binary workbooks that SheetJS wrote at test time
// (the fixture ss_xlsb_peers_make): the adaptive reader's fallback, the sheet
// list, row counts, first rows and cells; the connection text and the
// filtering of listed names.
#include <gtest/gtest.h>

#include "formats/excel/UAdoExcelObject.h"
#include "formats/excel/UExcelReader.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/ULog.h"
#include "framework/core/ULogAppender.h"
#include "tests/formats/excel/XlsbPeerSheets.h"

namespace {

using xlsbpeers::Peer;

class TLines : public TLogAppender {
public:
    void Append(const QString& text) override { Lines.append(text); }
    QStringList Lines;
};

// A sheet as SheetJS read it, its cells joined by "|".
QStringList PeerRows(const QString& book, const QString& sheetName) {
    QJsonObject sheet;
    for (const QJsonValue& s : xlsbpeers::Sheets(book))
        if (s[QLatin1String("name")].toString() == sheetName)
            sheet = s.toObject();
    QStringList out;
    for (const QStringList& r : xlsbpeers::Grid(sheet))
        out.append(r.join(u'|'));
    return out;
}

}  // namespace

// The reader falls back once to the table access for a binary workbook: the
// worksheets are listed as tables with "$", an empty one left out, a narrow
// small one kept; the log shows the fallback; the same reader then opens a
// workbook of the native kind natively again.
TEST(XlsbAccess, AdaptiveReaderFallsBackForBinaryWorkbooks) {
    TLines lines;
    TLog::Global()->AddAppender(&lines);
    TAdaptiveExcelReader reader;
    reader.OpenWorkbook(Peer(QStringLiteral("inline.xlsb")));
    TLog::Global()->DetachAppender(&lines);
    ASSERT_NE(dynamic_cast<TAdoExcelObject*>(reader.ExcelObject()), nullptr);
    EXPECT_EQ(reader.GetSheetNames(), (QStringList{QStringLiteral("Data$"), QStringLiteral("Wide Sheet$"),
                                                   QStringLiteral("Narrow$"), QStringLiteral("Lower$")}));
    const QString log = lines.Lines.join(QLatin1Char('\n'));
    const qsizetype use = log.indexOf(QLatin1String("Use NativeExcelObject"));
    const qsizetype native = log.indexOf(QLatin1String(".xlsb) workbooks are not supported yet"));
    const qsizetype fallback = log.indexOf(QLatin1String("NativeExcelObject failed, try AdoExcelObject."));
    const qsizetype connection =
        log.indexOf(QLatin1String("ConnectionString: Provider=Microsoft.ACE.OLEDB.12.0;Data Source="));
    EXPECT_TRUE(use >= 0 && native > use && fallback > native && connection > fallback) << log.toStdString();

    TExcelObject& ado = *reader.ExcelObject();
    EXPECT_EQ(ado.RowCounts().value(QStringLiteral("Data$")), 21);
    EXPECT_EQ(ado.RowCounts().value(QStringLiteral("Lower$")), 4);
    EXPECT_EQ(ado.FirstRows().value(QStringLiteral("Lower$")), QStringList(4, QString()));
    EXPECT_EQ(ado.FirstRows().value(QStringLiteral("Wide Sheet$")).size(), 10);
    reader.SelectSheet(3);
    EXPECT_EQ(ado.CellText(3, 3), QStringLiteral("starts at C3"));
    EXPECT_EQ(ado.CellText(4, 4), QStringLiteral("7"));
    EXPECT_EQ(ado.CellText(1, 1), QString());
    EXPECT_EQ(ado.CellText(400, 400), QString());
    EXPECT_FALSE(ado.CellVariant(1, 1).isValid());
    EXPECT_EQ(ado.CellVariant(4, 4).toDouble(), 7.0);

    // A set conversion's sheet test finds a table by its sheet's name.
    reader.InitFile(Peer(QStringLiteral("inline.xlsb")));
    EXPECT_TRUE(reader.HasSheet(QStringLiteral("narrow")));
    EXPECT_TRUE(reader.HasSheet(QStringLiteral("Wide Sheet$")));
    EXPECT_FALSE(reader.HasSheet(QStringLiteral("Empty")));
    EXPECT_FALSE(reader.HasSheet(QStringLiteral("Nope")));

    reader.OpenWorkbook(Peer(QStringLiteral("simple.xlsx")));
    EXPECT_NE(dynamic_cast<TNativeExcelObject*>(reader.ExcelObject()), nullptr);
    EXPECT_EQ(reader.GetSheetNames(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

// The reader over the table access gives every row of a sheet, the first row
// as data when there is no header, as SheetJS reads the sheet.
TEST(XlsbAccess, ReaderRowsAsSheetJsReadsThem) {
    for (const QString& book : {QStringLiteral("inline"), QStringLiteral("shared")}) {
        for (const QString& sheet : {QStringLiteral("Data"), QStringLiteral("Wide Sheet"), QStringLiteral("Lower")}) {
            SCOPED_TRACE((book + QLatin1Char('/') + sheet).toStdString());
            TAdaptiveExcelReader r;
            r.InitFile(Peer(book + QStringLiteral(".xlsb")));
            r.SetHeader(false);
            r.SetSheetName(sheet);
            r.Open();
            QStringList rows;
            r.GotoIndex(0);
            while (r.HasMore()) {
                r.Next();
                QStringList row;
                for (int i = 0; i < r.GetColumnCount(); ++i)
                    row << r.GetColumnValue(i);
                rows << row.join(u'|');
            }
            r.Close();
            const QStringList expected = PeerRows(book, sheet);
            ASSERT_EQ(rows.size(), expected.size());
            for (int i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;
        }
    }
}

TEST(XlsbAccess, ConnectionStringByExtension) {
    const struct {
        const char* File;
        const char* Properties;
    } cases[] = {
        {"/d/Data.XLSX", "Excel 12.0 Xml"}, {"/d/a.xlsx", "Excel 12.0 Xml"}, {"/d/a.xlsb", "Excel 12.0"},
        {"/d/a.Xlsm", "Excel 12.0 Macro"},  {"/d/Data.xls", "Excel 8.0"},    {"/d/noext", "Excel 8.0"},
        {"/d/a.xlsx.bak", "Excel 8.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildAdoExcelConnectionString(QString::fromLatin1(c.File)),
                  QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + QLatin1String(c.File) +
                      QStringLiteral(";Extended Properties=\"") + QLatin1String(c.Properties) +
                      QStringLiteral(";HDR=NO;IMEX=1\""));
}

namespace {
class TListed : public TAdoExcelObject {
public:
    QStringList Filter(const QStringList& names) {
        FSheetNames = names;
        FilterSheetNames();
        return FSheetNames;
    }
};
}  // namespace

TEST(XlsbAccess, FilterSheetNames) {
    const struct {
        QStringList In, Out;
    } cases[] = {
        {{"Sheet1$", "Sheet1$_"}, {"Sheet1$"}},
        {{"Sheet1", "Sheet1$"}, {"Sheet1"}},
        {{"A$", "B$", "A$_", "C$_"}, {"A$", "B$", "C$_"}},
        {{"Plain", "Other$"}, {"Plain", "Other$"}},
    };
    TListed o;
    for (const auto& c : cases)
        EXPECT_EQ(o.Filter(c.In), c.Out) << c.In.join(QLatin1Char(',')).toStdString();
}
