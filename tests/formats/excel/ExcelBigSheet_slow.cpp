// 1,048,577 records into .xlsx from the command line: the first sheet is full
// at 1,048,576 rows (header included), the last two records go on in a
// continuation sheet; openpyxl counts the rows.
#include <QProcess>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;

// Builds the CSV in pieces, converts it with one command-line run, then has a separate Python
// process print each sheet's title, row count, first record and last record, so lost, repeated or
// reordered records at the sheet boundary show up in one string comparison.
TEST(ExcelBigSheet, OneRecordPastAFullSheetStartsTheContinuation) {
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("big.csv"));
    {
        // The file lives only in this block: its destructor flushes and closes it, so the
        // converter finds the complete CSV.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("n,t\n");
        QByteArray chunk;
        for (int i = 1; i <= 1048577; ++i) {
            chunk += QByteArray::number(i) + ",r\n";
            // Writing about 1 MiB at a time keeps the whole text out of memory.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        // The last piece rarely passes the threshold, so without this write the final records
        // would be missing.
        f.write(chunk);
    }
    const QString xlsx = dir.File(QStringLiteral("big.xlsx"));
    auto keys = CsvSessionKeys(csv, xlsx);
    Set(keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
    Set(keys, QStringLiteral("SheetName"), QStringLiteral("Data"));
    Set(keys, QStringLiteral("SaveType"), QStringLiteral("Replace"));
    // With 0 no smaller limit splits the records, so only the sheet's own capacity does.
    Set(keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    WriteSession(session, keys);
    ASSERT_EQ(testsupport::RunQuorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log},
                                       QString(), 1800000)
                  .ExitCode,
              0)
        << Text(log).toStdString();

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                 QStringLiteral("import sys,openpyxl\n"
                                                                "b=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
                                                                "for s in b.worksheets:\n"
                                                                "    rows=list(s.iter_rows(values_only=True))\n"
                                                                "    print(s.title,len(rows),rows[1],rows[-1])\n"),
                                                 xlsx});
    // The wait is in milliseconds, so 30 minutes; Qt's default of 30 seconds could be too short
    // for this many rows.
    ASSERT_TRUE(p.waitForFinished(1800000) && p.exitCode() == 0)
        << "openpyxl failed (install python3-openpyxl): " << p.readAllStandardError().toStdString();
    // The header takes one of 1,048,576 rows, leaving 1,048,575 records; the other two follow a
    // repeated header, giving Data_2 three rows.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("Data 1048576 (1, 'r') (1048575, 'r')\n"
                                                                           "Data_2 3 (1048576, 'r') (1048577, 'r')\n"));
}
