// Excel 2.1, 3.0 and 4.0 worksheets and Excel 4.0 workbooks written from the
// record layouts at test time: their cells read as Gnumeric reads them; an
// Excel 4.0 worksheet written back as an Excel 97-2003 workbook, the older ones refused.
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
const QString Script = QStringLiteral(QUORLANE_OLD_BIFF_SCRIPT);

QString Made() {
    static const QString dir = [] {
        const QString d = QStringLiteral(QUORLANE_OLD_BIFF_DIR);
        RunPython({Script, QStringLiteral("make"), d});
        return d;
    }();
    return dir;
}

// A cell of ours as a CSV of Gnumeric shows it.
QString Shown(const TDumpCell& c) {
    if (c.Kind == QLatin1String("boolean"))
        return c.Value == QLatin1String("true") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (c.Kind == QLatin1String("error"))
        return c.Value == QLatin1String("7") ? QStringLiteral("#DIV/0!") : QStringLiteral("error ") + c.Value;
    if (c.Kind == QLatin1String("number"))
        return QString::number(c.Value.toDouble(), 'g', 15);
    return c.Value;
}
}  // namespace

class OldBiff : public ::testing::TestWithParam<const char*> {};

TEST_P(OldBiff, CellsAsGnumericReadsThem) {
    const QString path = Made() + QLatin1Char('/') + QString::fromLatin1(GetParam());
    const QJsonArray peer = QJsonDocument::fromJson(RunPython({Script, QStringLiteral("cells"), path})).array();
    ASSERT_EQ(peer.size(), 10);
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(path);
    root.Read();
    const TDump d = DumpModel(*m.Manager);
    ASSERT_EQ(d.Sheets.size(), 1u);
    std::map<std::pair<int, int>, QString> ours;
    for (const auto& [pos, cell] : d.Sheets[0])
        ours[pos] = Shown(cell);
    std::map<std::pair<int, int>, QString> theirs;
    for (const QJsonValue& v : peer) {
        const QJsonArray a = v.toArray();
        theirs[{a[0].toInt(), a[1].toInt()}] = a[2].toString();
    }
    EXPECT_EQ(ours, theirs);
    // Excel 2.1 and 3.0 worksheets are not written back; an Excel 4.0 one is,
    // as an Excel 97-2003 workbook with the same cells.
    root.SetFilename(Made() + QStringLiteral("/again-") + QString::fromLatin1(GetParam()));
    QStringList warnings;
    root.OnWarning = [&](const QString& w) { warnings << w; };
    if (root.Version() == 4) {
        root.Write();
        EXPECT_EQ(warnings,
                  QStringList{QStringLiteral("The Excel 4.0 worksheet is written as an Excel 97-2003 workbook")});
        TTestModel back;
        TBIFF5 again(*back.Manager);
        again.SetFilename(root.Filename());
        again.Read();
        EXPECT_EQ(again.Version(), 6);
        const TDump d2 = DumpModel(*back.Manager);
        ASSERT_EQ(d2.Sheets.size(), 1u);
        std::map<std::pair<int, int>, QString> read;
        for (const auto& [pos, cell] : d2.Sheets[0])
            read[pos] = Shown(cell);
        EXPECT_EQ(read, theirs);
        return;
    }
    try {
        root.Write();
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not write Excel 2.1/3.0 files"));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, OldBiff, ::testing::Values("biff2.xls", "biff3.xls", "biff4.xls"));

namespace {
std::map<std::pair<int, int>, QString> ShownSheet(const TDumpSheet& sheet) {
    std::map<std::pair<int, int>, QString> out;
    for (const auto& [pos, cell] : sheet)
        out[pos] = Shown(cell);
    return out;
}
}  // namespace

TEST(OldBiffWorkbook, SheetsAsGnumericReadsThem) {
    const QJsonArray peer =
        QJsonDocument::fromJson(RunPython({Script, QStringLiteral("sheets"), Made() + QStringLiteral("/biff4w.xls")}))
            .array();
    ASSERT_EQ(peer.size(), 3);
    // Listed by name only, in file order; listed with positions, laid out in
    // reverse with a chart sheet among them: the same workbook.
    for (const char* file : {"/biff4w.xls", "/biff4w-placed.xls"}) {
        SCOPED_TRACE(file);
        TTestModel m;
        TBIFF5 root(*m.Manager);
        QStringList warnings;
        root.OnWarning = [&](const QString& w) { warnings << w; };
        root.SetFilename(Made() + QLatin1String(file));
        root.Read();
        const TDump d = DumpModel(*m.Manager);
        ASSERT_EQ(d.Sheets.size(), 3u);
        EXPECT_EQ(d.Names, (QStringList{"Data", "Zweite", "Hidden"}));
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(m.Manager->Workbook().Sheets.GetItems(s)->State, s == 2 ? 1 : 0);
            EXPECT_EQ(root.GetSheet(s).Hidden, s == 2 ? hsHidden : hsVisible);
        }
        for (int s = 0; s < 3; ++s) {
            std::map<std::pair<int, int>, QString> theirs;
            for (const QJsonValue& v : peer[s].toArray()) {
                const QJsonArray a = v.toArray();
                theirs[{a[0].toInt(), a[1].toInt()}] = a[2].toString();
            }
            EXPECT_EQ(ShownSheet(d.Sheets[size_t(s)]), theirs) << "sheet " << s;
        }
        // Each sheet's cell formats are its own.
        EXPECT_EQ(d.Sheets[1].at({3, 2}).Format, QStringLiteral("0.00"));
        EXPECT_EQ(d.Sheets[1].at({4, 3}).Format, QStringLiteral("#,##0"));
        EXPECT_EQ(d.Sheets[2].at({6, 5}).Format, QStringLiteral("0%"));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(';').toStdString();
    }
}

TEST(OldBiffFile, WorkbooksAndTruncatedSheetsAreNamed) {
    // An Excel 4.0 workbook without sheets, one whose sheet lies outside the
    // file, and a sheet without its end.
    const QByteArray workbook = QByteArray::fromHex("090406000004000100000a000000");
    const QByteArray outside = QByteArray::fromHex(
        "09040600000400010000"
        "8e000b00"
        "ff000000"
        "0000"
        "0444617461"
        "0a000000");
    const QByteArray cut = QByteArray::fromHex("0904060000041000000003020e00000000000000000000000000f03f");
    for (const auto& [bytes, expected] :
         {std::pair{workbook, "holds no worksheet"},
          std::pair{outside, "Sheet \"Data\" starts at offset 255, outside the file"}, std::pair{cut, "ends early"}}) {
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.SetFilename(QStringLiteral("old.xls"));
        try {
            root.ReadFromStream(bytes);
            ADD_FAILURE() << expected;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(expected))) << e.Message().toStdString();
            // A record's error starts with its place; the caller names the file.
            if (e.Message().startsWith(QLatin1String("Error on reading record # ")))
                EXPECT_TRUE(e.Message().startsWith(QLatin1String("Error on reading record # 1, 008E Offs: 0000000A\r")))
                    << e.Message().toStdString();
            else
                EXPECT_TRUE(e.Message().contains(QLatin1String("old.xls"))) << e.Message().toStdString();
        }
    }
}
