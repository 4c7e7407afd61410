// A new .xlsx destination streams its rows into the sheets; the workbook
// openpyxl reads from it is the one the cell-store path writes into an
// existing workbook, continuation sheets included.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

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
        c.Items(0).SetName(QStringLiteral("Other"));
        c.Items(0).SetAsString(0, 0, QStringLiteral("kept"));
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
        names << back.Items(i).Name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Data_2"), QStringLiteral("Data_3"), QStringLiteral("Data")}));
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
