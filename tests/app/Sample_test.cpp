// The sample session of the README converts its CSV to a TSV beside it.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

TEST(Sample, ConvertsTheSampleOrdersToTabSeparatedText) {
    testsupport::TempDir dir;
    const QDir samples(QStringLiteral(QUORLANE_SOURCE_DIR "/samples"));
    for (const QString& name : samples.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(samples.filePath(name), dir.File(name)));
    const auto r = e2e::Quorlane({QStringLiteral("session=") + dir.File(QStringLiteral("sample.qlx")),
                                  QStringLiteral("logfile=") + dir.File(QStringLiteral("sample.log"))},
                                 dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
    // Columns 1, 2, 4 and 5 of the source, renamed, read back with python's csv module.
    const QString expected = e2e::Python(
        QStringLiteral("import csv,json,sys\n"
                       "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                       "print(json.dumps(['Id','Customer','Date','Amount'], ensure_ascii=False))\n"
                       "for r in rows[1:]: print(json.dumps([r[0], r[1], r[3], r[4]], ensure_ascii=False))\n"),
        {dir.File(QStringLiteral("orders.csv"))});
    EXPECT_EQ(e2e::CsvRecords(dir.File(QStringLiteral("orders.tsv")), QStringLiteral("\t")).join(QLatin1Char('\n')),
              expected);
}
