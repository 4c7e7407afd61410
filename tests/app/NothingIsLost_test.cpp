// Every source record ends up either in the destination or in the bad-row
// file, and the log says both numbers.
#include <QFile>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;

namespace {

// 40 records of 3 columns; every fifth one has a fourth, non-empty value and
// every seventh a trailing delimiter (an empty fourth value).
QByteArray SourceWithOverlongRecords() {
    QByteArray text = "Id,Name,Note\r\n";
    for (int i = 1; i <= 40; ++i) {
        QByteArray line = QByteArray::number(i) + ",\"n\xC3\xA4me " + QByteArray::number(i) + "\",\"a, b\"";
        if (i % 5 == 0)
            line += ",\"extra\"\"value\"";
        else if (i % 7 == 0)
            line += ",";
        text += line + "\r\n";
    }
    return text;
}

}  // namespace

TEST(NothingIsLost, OverlongRecordsGoWholeToTheBadFileWithTheLimitReachedOrNot) {
    struct Case {
        const char* ErrorsToAllow;
        int Converted;  // before the limit ends the loop
        int Exit;
    };
    // 8 over-long records (5, 10, ..., 40): limit 50 is never reached; with
    // limit 3 the fourth failure (record 20) ends the loop and records 21-40
    // are copied unconverted.
    for (const Case c : {Case{"50", 32, 1}, Case{"3", 16, 1}}) {
        SCOPED_TRACE(c.ErrorsToAllow);
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.txt"));
        const QString dest = dir.File(QStringLiteral("out.csv"));
        const QString bad = dir.File(QStringLiteral("in_bad.csv"));
        const QString log = dir.File(QStringLiteral("run.log"));
        testsupport::WriteBytes(source, SourceWithOverlongRecords());
        auto keys = CsvSessionKeys(source, dest);
        Set(keys, QStringLiteral("ErrorsToAllow"), QLatin1String(c.ErrorsToAllow));
        WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
        const auto r = Quorlane(
            {QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")), QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, c.Exit);

        const QStringList sourceRecords = CsvRecords(source).mid(1);
        const QStringList converted = CsvRecords(dest).mid(1);
        const QStringList rejected = CsvRecords(bad).mid(1);
        ASSERT_EQ(sourceRecords.size(), 40);
        EXPECT_EQ(converted.size(), c.Converted);
        EXPECT_EQ(converted.size() + rejected.size(), sourceRecords.size());
        // Together they are the source, record by record (a trailing empty value dropped).
        const auto normalized = [](QStringList records) {
            for (QString& rec : records)
                if (rec.endsWith(QStringLiteral(", \"\"]")))
                    rec = rec.chopped(5) + QLatin1Char(']');
            records.sort();
            return records;
        };
        EXPECT_EQ(normalized(converted + rejected), normalized(sourceRecords));
        EXPECT_TRUE(rejected.contains(QStringLiteral("[\"5\", \"n\u00e4me 5\", \"a, b\", \"extra\\\"value\"]")));

        const QString text = Text(log);
        EXPECT_EQ(NumberAfter(text, QStringLiteral("Total Convert Records: ")), converted.size()) << text.toStdString();
        EXPECT_EQ(NumberAfter(text, QStringLiteral("Total Bad File Records: ")), rejected.size()) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Please see the Bad File: ") + bad));
    }
}
