// Workbooks written at test time by other programs (openpyxl, xlsxwriter,
// LibreOffice, Gnumeric, exceljs, SheetJS, and raw parts written by Python),
// read back cell for cell and compared with what openpyxl reads from them.
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "support/Peers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The group is fixed at compile time by XLSX_READ_GROUP, and a value other than fast or slow falls
// through to the two big workbooks. Each name is also the base name of the .xlsx file and the
// suffix of the test name, so it must hold only letters, digits or underscores.
std::vector<std::string> Producers() {
    const QString g = QStringLiteral(XLSX_READ_GROUP);
    if (g == QLatin1String("fast"))
        return {"openpyxl", "openpyxl1904", "xlsxwriter", "libreoffice", "gnumeric", "handmade"};
    if (g == QLatin1String("slow"))
        return {"exceljs", "sheetjs"};
    return {"bigrows", "bigcols"};
}

// The script gets the mode "values" and the path of the workbook. An empty object is what the test
// takes as a failed run, so it must be checked before its keys are read.
QJsonObject Oracle(const QString& file) {
    SCOPED_TRACE("openpyxl reads the workbook (python3-openpyxl)");
    return testsupport::ScriptJson(QStringLiteral(XLSX_READ_SCRIPT), {QStringLiteral("values"), file}, 600000);
}

// openpyxl leaves most _xHHHH_ escapes of strings as they stand; Excel (and we) decode them.
QString DecodeEscapes(const QString& text) {
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    // Copies the text between matches and puts one UTF-16 unit in place of each escape:
    // "a_x000D_b" gives a, carriage return, b. Matches do not overlap, so in "_x0041_x0042_" the
    // first takes the shared underscore and "x0042_" stays as text.
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at) + QChar(char16_t(m.captured(1).toUInt(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// The tolerance is 1e-9 absolute up to a magnitude of 1 and relative above it, so 1e12 may differ
// by 1000. Testing equality first lets equal infinities pass, whose difference would be NaN.
bool SameNumber(double a, double b) { return a == b || std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

class XlsxReadPeers : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(XlsxReadPeers, CellForCellAsOpenpyxlReadsThem) {
    const QString file =
        QDir(QStringLiteral(XLSX_READ_DIR)).filePath(QString::fromStdString(GetParam()) + QStringLiteral(".xlsx"));
    // A missing workbook is a failure and not a skip, so a producer that did not run can not go
    // unnoticed.
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString() << " was not made (see the make step's output)";
    const QJsonObject oracle = Oracle(file);
    ASSERT_FALSE(oracle.isEmpty());

    TXLSComponent5 book;
    try {
        book.LoadFromFile(file);
    } catch (const Exception& e) {
        FAIL() << e.Message().toStdString();
    }
    EXPECT_EQ(book.Manager().Date1904(), oracle["date1904"].toBool());

    std::vector<TXLSWorksheet*> sheets;
    // Chart and dialog sheets are left out so that position s means the same sheet here and in the
    // oracle's list.
    for (int i = 0; i < book.GetCount(); ++i)
        if (!book.GetItems(i).ModelSheet().IsChartsheet && !book.GetItems(i).ModelSheet().IsDialogsheet)
            sheets.push_back(&book.GetItems(i));
    const QJsonArray expected = oracle["sheets"].toArray();
    // Must stop the test on a difference, because the loop below indexes sheets by the oracle's
    // count.
    ASSERT_EQ(int(sheets.size()), expected.size());
    for (int s = 0; s < expected.size(); ++s) {
        const QJsonObject want = expected[s].toObject();
        TXLSWorksheet& ws = *sheets[size_t(s)];
        SCOPED_TRACE(ws.GetName().toStdString());
        EXPECT_EQ(ws.GetName(), want["name"].toString());
        int mismatches = 0;
        const QJsonArray cells = want["cells"].toArray();
        // Each key packs row and column: row 2, column 3 gives 2 * 65536 + 3 = 131075. The cast to
        // 64 bits comes before the shift because the highest rows would overflow 32. The scan for
        // surplus cells must pack the same way.
        QSet<qint64> seen;
        for (const QJsonValue& v : cells)
            seen.insert(qint64(v.toArray()[0].toInt()) << 16 | v.toArray()[1].toInt());
        for (const QJsonValue& v : cells) {
            const QJsonArray c = v.toArray();
            const int row = c[0].toInt(), col = c[1].toInt();
            const QString kind = c[2].toString();
            // The oracle lists row before column, while the worksheet calls take column before
            // row.
            const QVariant got = ws.GetAsVariant(col, row);
            bool ok;
            if (kind == QLatin1String("n") && c[3].isString())
                // Beyond the doubles: openpyxl says infinity, the largest double is kept.
                ok = got.typeId() == QMetaType::Double &&
                     std::fabs(got.toDouble()) == std::numeric_limits<double>::max();
            else if (kind == QLatin1String("n"))
                ok = got.typeId() == QMetaType::Double && SameNumber(got.toDouble(), c[3].toDouble());
            else if (kind == QLatin1String("b"))
                ok = got.typeId() == QMetaType::Bool && got.toBool() == c[3].toBool();
            else
                ok = ws.GetAsString(col, row) == c[3].toString() ||
                     ws.GetAsString(col, row) == DecodeEscapes(c[3].toString());
            // Only the first ten mismatches of a sheet are printed, which keeps a wholly misread
            // big sheet from flooding the log.
            if (!ok && ++mismatches <= 10)
                ADD_FAILURE() << "cell (" << col << "," << row << ") kind " << kind.toStdString() << ": openpyxl "
                              << QJsonDocument(c).toJson(QJsonDocument::Compact).left(200).toStdString() << ", read "
                              << ws.GetAsString(col, row).left(200).toStdString();
        }
        // Nothing beyond what openpyxl sees.
        ws.CalcDimensions();
        int nonEmpty = 0;
        TXLSCellMMU& store = ws.ModelSheet().Cells();
        for (int r = 0; r <= ws.GetLastRow(); ++r)
            for (int col = 0; col <= ws.GetLastCol(); ++col) {
                TXLSCellItem item;
                // The increment sits inside the condition on purpose: it counts each stored cell
                // that has text, is then nonzero, and so lets the test go on to the lookup in
                // seen.
                if (store.FindCell(col, r, item) && !ws.GetAsString(col, r).isEmpty() && ++nonEmpty &&
                    !seen.contains(qint64(r) << 16 | col))
                    ADD_FAILURE() << "cell (" << col << "," << r << ") read as " << ws.GetAsString(col, r).toStdString()
                                  << ", empty to openpyxl";
            }
        // With surplus cells reported above, an equal count also shows that no expected cell came
        // back empty or absent.
        EXPECT_EQ(nonEmpty, cells.size());

        QStringList merged;
        TXc12MergedCells& m = ws.ModelSheet().MergedCells();
        for (int i = 0; i < m.Count(); ++i)
            merged << m.GetItems(i)->GetAsText();
        // Only our list is sorted here, so the script has to deliver its ranges already in string
        // order.
        merged.sort();
        QStringList wantMerged;
        for (const QJsonValue& v : want["merged"].toArray())
            wantMerged << v.toString();
        EXPECT_EQ(merged, wantMerged);
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, XlsxReadPeers, ::testing::ValuesIn(Producers()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
