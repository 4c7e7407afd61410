// INI sources converted from the command line, the written file read back with
// Python's csv module.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/QtPrinters.h"

using namespace e2e;

// The section with an empty name is chosen as "[]"; an empty DataSection still
// means "Default", whether or not the file has a nameless section. Each file
// is read by the rules its name chooses, which the log names; lines that
// cannot be read are logged.
TEST(IniCommandLine, SectionsReadAndUnreadLinesLogged) {
    // One conversion: Ini is written under the name File, Section goes into DataSection, and
    // Records are the lines expected back from the CSV, each a JSON array. The keys of the section
    // become the header record and their values the single data record.
    struct TCase {
        const char* Name;
        QByteArray Ini;
        const char* Section;
        int Exit;
        QStringList Records;
        // A piece of text the log must contain; an empty one is found in every log and so checks
        // nothing.
        const char* Message;
        // The name decides the rules of reading, so cases that leave it out are read as plain INI.
        const char* File = "shop.ini";
    };
    // Both [] and [ ] count as the nameless section, so its entries join across [Other]: Name and
    // City from the first and Zip from the second give North, Oslo, 0150. The quotes around Oslo
    // are dropped and Zip keeps its leading zero.
    const QByteArray nameless = "[]\r\nName=North\r\nCity=\"Oslo\"\r\n[Other]\r\nName=South\r\n[ ]\r\nZip=0150\r\n";
    // A backslash at a line end gives different results by kind. In foo.service it becomes a
    // blank, so the blank before it, that blank and the two that indent the next line put four
    // blanks before --bar=1. In setup.ini it stays in the value, and DataDir and Lang remain keys
    // of their own. Records with raw strings hold JSON, where a doubled backslash stands for one.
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
         {R"(["ExecStart", "Type"])", R"(["/usr/bin/foo    --bar=1    --baz", "simple"])"},
         "foo.service\" is read as a systemd unit.",
         "foo.service"},
        {"Windows paths ending in backslashes",
         "[Settings]\r\nInstallDir=C:\\Program Files\\Demo\\\r\nDataDir=D:\\\r\nLang=de\r\n",
         "Settings",
         0,
         {R"(["InstallDir", "DataDir", "Lang"])", R"(["C:\\Program Files\\Demo\\", "D:\\", "de"])"},
         "setup.ini\" is read as a plain INI file.",
         "setup.ini"},
        {"a backslash before the section chosen",
         "[Settings]\r\nTemp=C:\\temp\\\r\n[User]\r\nName=bob\r\n",
         "User",
         0,
         {R"(["Name"])", R"(["bob"])"},
         ""},
        {"a git config file",
         "[user]\n\tname = Anna\n\temail = \"anna@example.org\" ; work\n",
         "user",
         0,
         {R"(["name", "email"])", R"(["Anna", "anna@example.org"])"},
         ".gitconfig\" is read as a git config file.",
         ".gitconfig"},
        {"a desktop entry",
         "[Desktop Entry]\nName=Files\\sand folders\nExec=files \\\n",
         "Desktop Entry",
         0,
         {R"(["Name", "Exec"])", R"(["Files and folders", "files \\"])"},
         "files.desktop\" is read as a desktop entry.",
         "files.desktop"},
        {"a properties file",
         "[a]\nkey=v\\u00e9\n",
         "",
         0,
         {R"(["[a]", "key"])", R"(["", "vé"])"},
         "messages.properties\" is read as a properties file.",
         "messages.properties"},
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
        const QString source = dir.File(QLatin1String(c.File));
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
        // The loop uses expectations and no assertions, so a failed case prints its log and the
        // remaining ones still run.
        EXPECT_EQ(r.ExitCode, c.Exit) << Text(log).toStdString();
        // The case that exits with 1 expects an empty list here, as there is no destination to
        // read.
        EXPECT_EQ(CsvRecords(dest), c.Records);
        EXPECT_TRUE(Text(log).contains(QLatin1String(c.Message))) << Text(log).toStdString();
        // A run that fails must leave no destination file, not even an empty one or one with only
        // a header.
        if (c.Exit != 0) {
            EXPECT_FALSE(QFileInfo::exists(dest));
        }
    }
}
