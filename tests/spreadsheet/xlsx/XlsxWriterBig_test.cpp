// A sheet of the full height, 1,048,576 rows, written through the component
// and counted by openpyxl in read-only mode.
#include "XlsxWriterSupport.h"

#include "spreadsheet/excel/XLSComponent5.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxpeers;

TEST(XlsxWriterBig, FullHeightSheet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tall.xlsx"));
    {
        // The block destroys the component and its million cells before Python loads the file.
        TXLSComponent5 c;
        TXLSWorksheet& ws = c.GetItems(0);
        // The column comes first, then the row, both from 0, so the last row is 1048575. Each cell
        // holds its row index, and the sum is 1048575 * 1048576 / 2 = 549755289600; a lost or
        // repeated row would change it.
        for (int r = 0; r < 1048576; ++r)
            ws.SetAsFloat(0, r, r);
        ws.SetAsString(1, 1048575, QStringLiteral("last"));
        c.SaveToFile(path);
    }
    const QString out = Python(R"(
import sys, openpyxl
s = openpyxl.load_workbook(sys.argv[1], read_only=True).active
n = 0; total = 0; last = None
for row in s.iter_rows(values_only=True):
    n += 1; total += row[0]; last = row
print(n, int(total), last[1])
)",
                               {path}, 900000);
    EXPECT_EQ(out.trimmed(), QStringLiteral("1048576 549755289600 last"));
}
