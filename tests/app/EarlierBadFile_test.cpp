// A bad-row file left by an earlier run never passes for the current one:
// a run that converts its whole source without rejecting a record sets the
// earlier file aside as ".bak" and says so; a run that fails leaves it be.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(EarlierBadFile, ACleanRunSetsItAsideAFailedRunLeavesIt) {
    TempDir dir;
    const QString source = dir.File(QStringLiteral("in.csv"));
    const QString dest = dir.File(QStringLiteral("out.csv"));
    const QString bad = dir.File(QStringLiteral("in_bad.txt"));
    const QString session = dir.File(QStringLiteral("s.qlx"));
    const QString log = dir.File(QStringLiteral("run.log"));
    auto keys = CsvSessionKeys(source, dest);
    WriteSession(session, keys);
    const auto run = [&] {
        QFile::remove(log);
        return Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    };

    // A record with a value beyond the columns is rejected.
    WriteBytes(source, "id,name\r\n1,Ann\r\n2,Bo,extra\r\n");
    EXPECT_EQ(run().ExitCode, 1);
    EXPECT_EQ(CsvRecords(bad), (QStringList{R"(["id", "name"])", R"(["2", "Bo", "extra"])"}));
    const QByteArray rejected = testsupport::ReadBytes(bad);

    // A run that fails before its records leaves the file as it is.
    WriteSession(session, [&] {
        auto failing = keys;
        Set(failing, QStringLiteral("Columns"), QStringLiteral("1|2"));
        Set(failing, QStringLiteral("SelectedColumnNames"), QStringLiteral("id|cost"));
        return failing;
    }());
    EXPECT_EQ(run().ExitCode, 1);
    EXPECT_EQ(testsupport::ReadBytes(bad), rejected);
    EXPECT_FALSE(QFileInfo::exists(bad + QStringLiteral(".bak")));

    // The source mended, the same session runs clean.
    WriteSession(session, keys);
    WriteBytes(source, "id,name\r\n1,Ann\r\n2,Bo\r\n");
    EXPECT_EQ(run().ExitCode, 0) << Text(log).toStdString();
    EXPECT_EQ(CsvRecords(dest), (QStringList{R"(["id", "name"])", R"(["1", "Ann"])", R"(["2", "Bo"])"}));
    EXPECT_FALSE(QFileInfo::exists(bad));
    EXPECT_EQ(testsupport::ReadBytes(bad + QStringLiteral(".bak")), rejected);
    const QString text = Text(log);
    EXPECT_TRUE(text.contains(QStringLiteral("No record was rejected: the Bad File \"") + bad +
                              QStringLiteral("\" of an earlier run was set aside as \"") + bad +
                              QStringLiteral(".bak\".")))
        << text.toStdString();

    // Nothing left to set aside: the backup stays as it is.
    EXPECT_EQ(run().ExitCode, 0);
    EXPECT_EQ(testsupport::ReadBytes(bad + QStringLiteral(".bak")), rejected);
    EXPECT_FALSE(Text(log).contains(QStringLiteral("set aside")));
}
