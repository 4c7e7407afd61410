/*
 * Follows an error from its message to the report that the server receives. FillFields() sets the
 * basic fields from the message, the system text and the office facts; ApplyOfficeHint() may add a
 * keyword, the screenshot and log are appended, and Post() sends the fields in that order and
 * returns the reply page. The office facts come from executables named in the settings store, so
 * tests that depend on them put the store in a temporary folder. Posting is tested against a
 * server run by the test.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QtEndian>
#include <cerrno>
#include <cstring>

#include "framework/core/UExceptionReport.h"
#include "framework/core/USystemUtil.h"
#include "platform/USettingsStore.h"
#include "support/MakerServerFixture.h"
#include "support/TestSupport.h"

namespace {
// The settings store in a temporary folder for the life of the object.
struct TScratchSettings {
    // Dir is already built when this body runs, because members are initialised first.
    TScratchSettings() { SettingsStore::SetFileName(Dir.File("settings.ini")); }
    // The store leaves the temporary file here, while Dir still exists; members are destroyed
    // after this body.
    ~TScratchSettings() { SettingsStore::SetFileName(QString()); }
    testsupport::TempDir Dir;
};
}  // namespace

// The prefixes are matched with their case, so "access violation" in small letters is shown as it
// is. Text of a kind not listed passes through unchanged.
TEST(ExceptionReport, ShownTextHidesOnlyTheListedKinds) {
    struct Case {
        const char* Message;
        const char* Shown;
    } cases[] = {
        {"Assertion failure (x.cpp, 12)", "Assertion failure"},
        {"Access violation at address 0", "Memory Error"},
        {"UniDAC: cannot connect", "Database Error"},
        {"access violation at address 0", "access violation at address 0"},
        {"File \"a.csv\" not found", "File \"a.csv\" not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionReport::ShownText(QString::fromUtf8(c.Message)), QString::fromUtf8(c.Shown));
}

// The fields in their order; a field set again keeps its place; an empty value
// removes it; with AccessPath and ExcelPath empty the office has no version.
TEST(ExceptionReport, FieldsKeepTheirOrder) {
    TScratchSettings settings;
    TReportFields fields;
    ExceptionReport::FillFields(fields, QStringLiteral("Access violation at 0"), QStringLiteral("Linux"));
    EXPECT_EQ(fields.Names(),
              (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg"}));
    // The version text is empty, and the blank and the architecture in brackets are added all the
    // same.
    EXPECT_EQ(fields.Value("access_version"), QStringLiteral(" (x86)")) << "AccessPath is empty";
    EXPECT_EQ(fields.Value("excel_version"), QStringLiteral(" (x86)"));
    EXPECT_EQ(fields.Value("msg"), QStringLiteral("Access violation at 0"));
    EXPECT_EQ(fields.Value("info"), QStringLiteral("Exception: Access violation at 0\r\n\r\nSystem Info: Linux"));
    EXPECT_TRUE(fields.Value("app_version").endsWith(QStringLiteral(")")));
    fields.Set("app_name", "Again");
    EXPECT_EQ(fields.Names().first(), QStringLiteral("app_name"));
    ExceptionReport::SetScreenshotField(fields, true, "/tmp/s.jpg");
    ExceptionReport::SetLogField(fields, true, "log text");
    // The first seven names are those set by FillFields(); later fields go behind them.
    EXPECT_EQ(fields.Names().mid(7), (QStringList{"screenshot", "log"}));
    // A false flag removes the field even though a path is given, and below an empty text removes
    // the log even though its flag is true.
    ExceptionReport::SetScreenshotField(fields, false, "/tmp/s.jpg");
    ExceptionReport::SetLogField(fields, true, QString());
    EXPECT_FALSE(fields.Has("screenshot"));
    EXPECT_FALSE(fields.Has("log"));
}

TEST(ExceptionReport, ReplyAndLinks) {
    // The reply is trimmed and gets a leading "<html>" unless it already starts with one. That
    // test is case-sensitive, so "<HTML>x" gets a second tag in front.
    EXPECT_EQ(ExceptionReport::ReplyDocument("  <html><b>x</b></html>\n"), QStringLiteral("<html><b>x</b></html>"));
    EXPECT_EQ(ExceptionReport::ReplyDocument("<HTML>x"), QStringLiteral("<html><HTML>x"));
    EXPECT_EQ(ExceptionReport::ReplyDocument("plain"), QStringLiteral("<html>plain"));
    struct Case {
        const char* Url;
        bool Open;
    } links[] = {{"https://example.org/fix", true}, {"http://example.org", true},  {"HTTPS://EXAMPLE.ORG", true},
                 {"javascript:alert(1)", false},    {"file:///etc/passwd", false}, {"mailto:a@b", false},
                 {"/relative/page", false},         {"https:///nohost", false},    {"ftp://example.org", false}};
    for (const Case& c : links)
        EXPECT_EQ(ExceptionReport::IsOpenableLink(QString::fromLatin1(c.Url)), c.Open) << c.Url;
    // The type follows the file extension in either case, and an unknown extension gives an empty
    // text.
    EXPECT_EQ(ExceptionReport::ScreenshotContentType("/x/screenshot.jpg"), QStringLiteral("mime/jpeg"));
    EXPECT_EQ(ExceptionReport::ScreenshotContentType("/x/shot.PNG"), QStringLiteral("mime/png"));
    EXPECT_EQ(ExceptionReport::ScreenshotContentType("/x/shot.bmp"), QString());
}

// The report reaches the server as multipart form data: the parts in field
// order, text parts as UTF-8 with 8bit transfer, the screenshot as a file part.
TEST(ExceptionReport, PostsTheFieldsInOrder) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    testsupport::TempDir dir;
    const QString shot = dir.File(QStringLiteral("screenshot.jpg"));
    // The length is given because the data holds a zero byte, at which the text would otherwise
    // end: 4 + 22 + 4 bytes make 30.
    const QByteArray picture("\xFF\xD8\xFF\xE0 not really a picture \x00\x01\xFF\xD9", 30);
    testsupport::WriteBytes(shot, picture);

    TReportFields fields;
    ExceptionReport::FillFields(fields, QStringLiteral("Grüße: \"a.csv\" ✓"), QStringLiteral("Linux"));
    ExceptionReport::SetScreenshotField(fields, true, shot);
    ExceptionReport::SetLogField(fields, true, QStringLiteral("line 1\r\nline 2 ü"));

    // No server set: nothing is sent.
    EXPECT_THROW(ExceptionReport::Post(fields), Exception);
    EXPECT_TRUE(server.Requests().isEmpty());

    // The address is set only now, since the check above needs Post() to find none.
    server.UseIt();
    // Post() returns what the server answers, so this file's content comes back as the reply
    // below.
    server.SetFile(QStringLiteral("reply.html"), "<html><p>Thanks ✓</p></html>");
    EXPECT_EQ(ExceptionReport::Post(fields), QStringLiteral("<html><p>Thanks ✓</p></html>"));
    const QJsonObject report = server.Report();
    EXPECT_EQ(report["path"].toString(), QStringLiteral("/report_exception.php"));
    EXPECT_TRUE(report["content_type"].toString().startsWith(QStringLiteral("multipart/form-data; boundary=")));
    const QJsonArray parts = report["parts"].toArray();
    QStringList names;
    for (const auto& p : parts)
        names << p.toObject()["name"].toString();
    EXPECT_EQ(names, (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version", "info",
                                  "msg", "screenshot", "log"}));
    for (const auto& v : parts) {
        const QJsonObject p = v.toObject();
        // The server hands the part data over as base64, so the picture's bytes survive the JSON.
        const QByteArray data = QByteArray::fromBase64(p["data"].toString().toLatin1());
        if (p["name"].toString() == QLatin1String("screenshot")) {
            EXPECT_EQ(p["filename"].toString(), QStringLiteral("screenshot.jpg"));
            EXPECT_EQ(p["type"].toString(), QStringLiteral("mime/jpeg"));
            EXPECT_EQ(data, picture);
            // The screenshot is the only file part; the checks below hold for text parts.
            continue;
        }
        EXPECT_EQ(p["type"].toString(), QStringLiteral("text/plain")) << p["name"].toString().toStdString();
        EXPECT_EQ(p["charset"].toString(), QStringLiteral("UTF-8"));
        EXPECT_EQ(p["encoding"].toString(), QStringLiteral("8bit"));
        // Compared with the field itself, so the umlauts, the check mark and the line breaks must
        // all arrive unchanged.
        EXPECT_EQ(QString::fromUtf8(data), fields.Value(p["name"].toString()));
    }
}

// A plain http report address is refused before anything is sent.
TEST(ExceptionReport, PlainHttpIsRefused) {
    TMakerServer server;
    ASSERT_TRUE(server.Started());
    SettingsStore::WriteString(TMakerServer::Key(), QStringLiteral("MakerHost"), "http://" + server.Host());
    TReportFields fields;
    fields.Set("msg", "x");
    // The first call takes the address from the settings, the second gets it as an argument; both
    // ways must refuse it.
    EXPECT_THROW(ExceptionReport::Post(fields), Exception);
    EXPECT_THROW(ExceptionReport::Post(fields, "http://" + server.Host() + "/report_exception.php"), Exception);
    // The server is running, so an empty list means that Post() stopped before it sent a request.
    EXPECT_TRUE(server.Requests().isEmpty());
}

// The office hint by the message and the office facts; the log is asked only
// when the message has none.
TEST(ExceptionReport, OfficeHintByMessageAndFacts) {
    const QString engine = QStringLiteral(
        "If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and install Microsoft "
        "Access Database Engine.");
    // The blank at the end is part of the hint and is compared too.
    const QString arch = QStringLiteral("Please reinstall Quorlane x86 version. ");
    struct Case {
        const char* what;
        const char* message;
        const char* log;
        const char* accessVersion;
        const char* accessArch;
        QString solution;
        const char* keyword;
    };
    // With a 64-bit program, an .accdb file needs a 64-bit engine that is new enough: version 16
    // will do, version 11 will not. An .mdb file or an ODBC alias gives the architecture hint when
    // there is no 64-bit engine. File extensions are matched with their case, so "ORDERS.ACCDB"
    // gives no hint.
    const Case cases[] = {
        {"accdb, no engine (this platform)", "Cannot open C:\\db\\orders.accdb", "", "", "x86", engine,
         "office_engine"},
        {"accdb, engine too old", "orders.accdb", "", "v11.0.1 build 2", "x64", engine, "office_engine"},
        {"accdb, 32-bit engine", "orders.accdb", "", "v16.0.1 build 2", "x86", engine, "office_engine"},
        {"accdb, 64-bit engine 16", "orders.accdb", "", "v16.0.1 build 2", "x64", QString(), ""},
        {"mdb, no engine", "Cannot open orders.mdb", "", "", "x86", arch, "arch"},
        {"mdb, 64-bit engine 16", "Cannot open orders.mdb", "", "v16.0.1 build 2", "x64", QString(), ""},
        {"ODBC alias", "Cannot create ODBC alias", "", "", "x86", arch, "arch"},
        {"case-sensitive", "Cannot open ORDERS.ACCDB", "", "", "x86", QString(), ""},
        {"not about Access", "File \"a.csv\" not found", "", "", "x86", QString(), ""},
        {"found in the log", "Database Error", "opening orders.accdb failed", "", "x86", engine, "office_engine"},
    };
    TScratchSettings settings;
    for (const Case& c : cases) {
        // Starts from the platform's facts and then sets the program's architecture and the Access
        // version by hand, so the rows need no executables.
        TOfficeFacts facts = TOfficeFacts::Platform();
        facts.ProgramArchitecture = QStringLiteral("x64");
        facts.Access = {QString::fromLatin1(c.accessVersion), QString::fromLatin1(c.accessArch)};
        TReportFields fields;
        ExceptionReport::FillFields(fields, QString::fromLatin1(c.message), QStringLiteral("Linux"), facts);
        // The log text is empty except in the last row, whose message alone would give no hint.
        const QString hint =
            ExceptionReport::ApplyOfficeHint(fields, QString::fromLatin1(c.message), QString::fromLatin1(c.log), facts);
        EXPECT_EQ(hint, c.solution) << c.what;
        EXPECT_EQ(fields.Value("keyword"), QString::fromLatin1(c.keyword)) << c.what;
        // A missing field also compares equal to an empty text, so Has() is needed to show that no
        // empty keyword is added.
        EXPECT_EQ(fields.Has("keyword"), *c.keyword != 0) << c.what;
        EXPECT_EQ(fields.Value("access_version"),
                  QString::fromLatin1(c.accessVersion) + " (" + QString::fromLatin1(c.accessArch) + ")")
            << c.what;
    }
    // The number after the "v" counts, up to the first dot. The text of a failed version query
    // gives 0, not the 2 in its brackets, so it is treated like a missing engine.
    EXPECT_EQ(TOfficeVersionSolution::MajorVersion("v16.0.1 build 2"), 16);
    EXPECT_EQ(TOfficeVersionSolution::MajorVersion("GetFileVersionInfo failed: (2) x"), 0);
    EXPECT_EQ(TOfficeVersionSolution::MajorVersion(""), 0);
}

namespace {
// A Windows executable of the machine (0x8664 x64, 0x14C x86) whose version
// resource holds the fixed version block of major.minor.release.build.
QByteArray PeExecutable(quint16 machine, quint16 major, quint16 minor, quint16 release, quint16 build) {
    QByteArray bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The four bytes at 0x3C of the DOS header hold the offset of the PE header, here 0x80.
    qToLittleEndian<quint32>(0x80, bytes.data() + 0x3C);
    // Four bytes replace four, so the offsets behind them stay valid.
    bytes.replace(0x80, 4, QByteArray("PE\0\0", 4));
    // The machine field follows the four-byte signature: 0x80 + 4 = 0x84.
    qToLittleEndian<quint16>(machine, bytes.data() + 0x84);
    const int info = 0x140;  // inside the resource section, after "VS_VERSION_INFO"
    // This signature marks the start of the fixed version block; the structure version comes next,
    // then the file version in two 32-bit values.
    qToLittleEndian<quint32>(0xFEEF04BD, bytes.data() + info);
    qToLittleEndian<quint32>(0x00010000, bytes.data() + info + 4);
    // The major number goes into the high half and the minor into the low half, so 16.0 is stored
    // as 0x00100000.
    qToLittleEndian<quint32>(quint32(major) << 16 | minor, bytes.data() + info + 8);
    // Packed the same way: release 5 and build 1000 give 0x000503E8.
    qToLittleEndian<quint32>(quint32(release) << 16 | build, bytes.data() + info + 12);
    return bytes;
}
}  // namespace

// The office facts come from the executables that the settings AccessPath and
// ExcelPath name (read from the settings store that plays the registry), and
// the hint follows them.
TEST(ExceptionReport, OfficeHintFollowsTheInstalledOffice) {
    TScratchSettings settings;
    const testsupport::TempDir& dir = settings.Dir;
    // The settings are kept under the name of the running program, so the key is built from the
    // test program's own file name.
    const QString key = "Software\\Velmorra\\" + QFileInfo(ProgramFileName()).completeBaseName();
    testsupport::WriteBytes(dir.File("access64-16.exe"), PeExecutable(0x8664, 16, 0, 5, 1000));
    testsupport::WriteBytes(dir.File("access32-16.exe"), PeExecutable(0x14C, 16, 0, 5, 1000));
    testsupport::WriteBytes(dir.File("access64-11.exe"), PeExecutable(0x8664, 11, 2, 3, 4));
    testsupport::WriteBytes(dir.File("notes.txt"), "not an executable");
    const QString engine = QStringLiteral(
        "If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and install Microsoft "
        "Access Database Engine.");
    const QString arch = QStringLiteral("Please reinstall Quorlane x86 version. ");
    // For a missing file the error number and its system text take the place of the version.
    const QString missing =
        QStringLiteral("GetFileVersionInfo failed: (2) ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    struct Case {
        const char* accessFile;  // below the folder; empty for an empty AccessPath
        const char* message;
        QString accessVersion;
        QString solution;
    };
    // The architecture comes from the file's machine field and the version from its version block.
    // Version 11 in 64 bits shows the two rules apart: too old for .accdb, but good enough for an
    // ODBC alias. A missing file and a file that is no executable both count as x86 without a
    // usable version.
    const Case cases[] = {
        {"", "Cannot open orders.accdb", " (x86)", engine},
        {"", "Cannot open orders.mdb", " (x86)", arch},
        {"access64-16.exe", "Cannot open orders.mdb", "v16.0.5 build 1000 (x64)", QString()},
        {"access64-16.exe", "Cannot open orders.accdb", "v16.0.5 build 1000 (x64)", QString()},
        {"access32-16.exe", "Cannot open orders.mdb", "v16.0.5 build 1000 (x86)", arch},
        {"access32-16.exe", "Cannot open orders.accdb", "v16.0.5 build 1000 (x86)", engine},
        {"access64-11.exe", "Cannot open orders.accdb", "v11.2.3 build 4 (x64)", engine},
        {"access64-11.exe", "Cannot create ODBC alias", "v11.2.3 build 4 (x64)", QString()},
        {"missing.exe", "Cannot open orders.mdb", missing + " (x86)", arch},
        {"missing.exe", "Cannot open orders.accdb", missing + " (x86)", engine},
        {"notes.txt", "Cannot open orders.mdb", " (x86)", arch},
    };
    for (const Case& c : cases) {
        // An empty name must stay an empty setting and not turn into the path of the folder.
        const QString path = *c.accessFile ? dir.File(QString::fromLatin1(c.accessFile)) : QString();
        SettingsStore::WriteString(key, "AccessPath", path);
        // Excel keeps the same file in all rows, so its version must not change along with that of
        // Access.
        SettingsStore::WriteString(key, "ExcelPath", dir.File("access64-16.exe"));
        // The facts are read anew in each round, after the settings are written; taken earlier
        // they would describe the row before.
        const TOfficeFacts facts = TOfficeFacts::Platform();
        TReportFields fields;
        ExceptionReport::FillFields(fields, QString::fromLatin1(c.message), QStringLiteral("Linux"), facts);
        const QString hint = ExceptionReport::ApplyOfficeHint(fields, QString::fromLatin1(c.message), QString(), facts);
        EXPECT_EQ(fields.Value("access_version"), c.accessVersion) << c.accessFile;
        EXPECT_EQ(fields.Value("excel_version"), QStringLiteral("v16.0.5 build 1000 (x64)")) << c.accessFile;
        EXPECT_EQ(hint, c.solution) << c.accessFile << " " << c.message;
    }
}

// The office facts only read the settings AccessPath and ExcelPath: a store
// without them is left as it was (no file made, no empty value added).
TEST(ExceptionReport, OfficeFactsReadTheSettingsWithoutWritingThem) {
    TScratchSettings settings;
    const QString key = "Software\\Velmorra\\" + QFileInfo(ProgramFileName()).completeBaseName();
    const TOfficeFacts none = TOfficeFacts::Platform();
    EXPECT_EQ(none.Access.ReportText(), QStringLiteral(" (x86)"));
    // Reading alone must not bring the settings file into being.
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::FileName()));
    // This write makes the file, so that the bytes before and after the reads can be compared.
    SettingsStore::WriteString(key, "Other", "kept");
    const QByteArray before = testsupport::ReadBytes(SettingsStore::FileName());
    TOfficeFacts::Platform();
    EXPECT_EQ(AccessPathHint(), QString());
    EXPECT_EQ(ExcelPathHint(), QString());
    EXPECT_EQ(testsupport::ReadBytes(SettingsStore::FileName()), before);
    EXPECT_EQ(SettingsStore::ValueNames(key), QStringList{"Other"});
}
