// The formatter against texts that two independent spreadsheet formatters show
// (see gen_format_oracle.py; the table says which peer is followed where they differ).
#include "spreadsheet/model/ExcelMask.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

struct OracleRow {
    double Value;
    bool Date1904;
    QString Code;
    QString Expected;
    QString Follows;
};

// Reads the tab-separated table into rows. A file that cannot be opened gives an empty list, not
// an error, and the caller's check on the row count turns that into a failure.
std::vector<OracleRow> LoadOracle() {
    std::vector<OracleRow> rows;
    QFile f(QStringLiteral(QUORLANE_SS_MODEL_TEST_DIR "/format_oracle.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList p = line.split(u'\t');
        // Lines with fewer than five fields are dropped silently, so a damaged table shows up only
        // as a lower count.
        if (p.size() < 5)
            continue;
        rows.push_back({p[0].toDouble(), p[1] == QLatin1String("1904"), p[2], p[3], p[4]});
    }
    return rows;
}

TEST(FormatOracle, AgreesWithThePeerTable) {
    const auto rows = LoadOracle();
    // Without this minimum an empty table would pass, as the loop would compare nothing.
    ASSERT_GE(rows.size(), 300u) << "format_oracle.tsv missing or short; regenerate it with gen_format_oracle.py";
    int failures = 0;
    for (const OracleRow& r : rows) {
        TExcelMask mask;
        mask.SetDate1904(r.Date1904);
        mask.SetMask(r.Code);
        const QString got = mask.FormatNumber(r.Value);
        if (got != r.Expected) {
            ++failures;
            // ADD_FAILURE does not stop the test, so one run lists every row that disagrees.
            ADD_FAILURE() << "value " << r.Value << " code [" << r.Code.toStdString() << "] expected ["
                          << r.Expected.toStdString() << "] (" << r.Follows.toStdString() << ") got ["
                          << got.toStdString() << "]";
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
