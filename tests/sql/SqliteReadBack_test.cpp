// The read-back cases (ReadBackCases.h) in SQLite through the sqlite3 shell,
// and a session without date formats writing the script that the formats the
// window's column map fills in write.
#include "framework/dates/UFileDateFormatMatcher.h"
#include "framework/engine/UTableStruct.h"
#include "sql/ReadBackCases.h"

using namespace readback;

TEST(SqliteReadBack, EveryValueAsTheSourceHoldsIt) {
    TempDir dir;
    const QString db = dir.File(QStringLiteral("rb.db"));
    int n = 0;
    for (const TCase& c : Cases()) {
        const QString table = QStringLiteral("t%1").arg(++n);
        QString log;
        const QString sql = ConvertCase(dir, c, TEngine::Sqlite, table, &log);
        sqltest::RunTool(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db},
                         CreateTable(TEngine::Sqlite, c, table) + ".read '" + sql.toUtf8() + "'\n");
        const QStringList rows =
            QString::fromUtf8(sqltest::RunTool(QStringLiteral("sqlite3"), {db}, SelectRows(TEngine::Sqlite, c, table)))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ExpectReadBack(TEngine::Sqlite, c, rows, log);
    }
}

// The format the window's column map fills in for a field (the matcher of file
// destinations, on the destination's parser, over the sample's column), given
// in Fields, writes the very script that a field without one writes.
TEST(SqliteReadBack, AFieldWithoutADateFormatWritesWhatTheWindowsFormatWrites) {
    const TCase& c = Cases()[5];
    ASSERT_EQ(c.Fields, QStringLiteral("id***|ordered***"));
    const TSampleRows sample = {{"1", "13/04/2021"}, {"2", "03/04/2021"}, {"3", ""}};
    for (const TEngine e : {TEngine::Sqlite, TEngine::Postgres, TEngine::Mariadb}) {
        TTableStruct dest;
        dest.SetDBType(DbType(e));
        TFileDateFormatMatcher matcher([&dest]() { return dest.GetDateParser(); });
        const QString format = matcher.Match(QStringLiteral("ordered"), 1, sample);
        ASSERT_FALSE(format.isEmpty()) << DbType(e).toStdString();
        TempDir dir;
        const QString guessed = ConvertCase(dir, c, e, QStringLiteral("guessed"), nullptr);
        const QString given =
            ConvertCase(dir, c, e, QStringLiteral("given"), nullptr, QStringLiteral("id***|ordered**%1*").arg(format));
        QByteArray script = testsupport::ReadBytes(given);
        script.replace("\"given\"", "\"guessed\"").replace("`given`", "`guessed`").replace("[given]", "[guessed]");
        EXPECT_EQ(testsupport::ReadBytes(guessed), script) << DbType(e).toStdString();
    }
}
