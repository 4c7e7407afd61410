// INI sources converted from the command line, the written file read back with
// Python's csv module.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;

// The section with an empty name is chosen as "[]"; an empty DataSection still
// means "Default", whether or not the file has a nameless section. Continued
// lines and headers with comments are read; lines that cannot be read are logged.
TEST(IniCommandLine, SectionsReadAndUnreadLinesLogged) {
    struct TCase {
        const char* Name;
        QByteArray Ini;
        const char* Section;
        int Exit;
        QStringList Records;
        const char* Message;
    };
    const QByteArray nameless = "[]\r\nName=North\r\nCity=\"Oslo\"\r\n[Other]\r\nName=South\r\n[ ]\r\nZip=0150\r\n";
    const QList<TCase> cases = {
        {"nameless section by its brackets",
         nameless,
         "[]",
         0,
         {R"(["Name", "City", "Zip"])", R"(["North", "Oslo", "0150"])"},
         ""},
        {"empty name is Default, which the file lacks", nameless, "", 1, {}, "has no section \"Default\""},
        {"Default beside a nameless section",
         "[Default]\r\nName=Main\r\n" + nameless,
         "",
         0,
         {R"(["Name"])", R"(["Main"])"},
         ""},
        {"nameless section after Default",
         "[Default]\r\nName=Main\r\n" + nameless,
         "[]",
         0,
         {R"(["Name", "City", "Zip"])", R"(["North", "Oslo", "0150"])"},
         ""},
        {"a unit's continued lines",
         "[Unit]\r\nDescription=Foo\r\n[Service]\r\nExecStart=/usr/bin/foo \\\r\n  --bar=1 \\\r\n  --baz\r\n"
         "Type=simple\r\n",
         "Service",
         0,
         {R"(["ExecStart", "Type"])", R"(["/usr/bin/foo   --bar=1   --baz", "simple"])"},
         ""},
        {"a header followed by a comment", "[a]\nx=1\n[b] ; second\ny=2\n", "b", 0, {R"(["y"])", R"(["2"])"}, ""},
        {"a line before the first section is logged",
         "top=1\n[s]\nok=1\n",
         "s",
         0,
         {R"(["ok"])", R"(["1"])"},
         "Line 1 of \""},
        {"a line without key is logged",
         "[s]\nok=1\n=x\n",
         "s",
         0,
         {R"(["ok"])", R"(["1"])"},
         "shop.ini\" has no key and is not read: =x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::TempDir dir;
        const QString source = dir.File(QStringLiteral("shop.ini"));
        const QString dest = dir.File(QStringLiteral("out.csv"));
        const QString session = dir.File(QStringLiteral("job.qlx"));
        const QString log = dir.File(QStringLiteral("job.log"));
        testsupport::WriteBytes(source, c.Ini);
        WriteSession(session, {{"ConvertType", "FileToFile"},
                               {"SourceType", "Ini"},
                               {"DestType", "Csv"},
                               {"SourceFile", source},
                               {"DataSection", QLatin1String(c.Section)},
                               {"DestFile", dest},
                               {"Encoding", "UTF-8"},
                               {"DestDelimiter", ","},
                               {"DestQuotedBy", "\""},
                               {"DestHeader", "-1"}});
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, c.Exit) << Text(log).toStdString();
        EXPECT_EQ(CsvRecords(dest), c.Records);
        EXPECT_TRUE(Text(log).contains(QLatin1String(c.Message))) << Text(log).toStdString();
        if (c.Exit != 0) {
            EXPECT_FALSE(QFileInfo::exists(dest));
        }
    }
}
