/*
 * Reads ini files through TConfigIni and follows the values to the number parser. The first test
 * loads files by path, while the fixture's tests go through Global(), whose file lies below
 * XDG_DATA_HOME. Global() keeps what it has read, so a changed file counts only after Reload(),
 * and Init() has to follow Reload() to pass the new separator on. The environment variable, the
 * cached settings and the parser's default separator are all program-wide, which is why the
 * fixture puts them back.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "framework/core/UConfigIni.h"
#include "framework/app/UQuorlane.h"
#include "framework/dates/UNumberFormatParser.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Sends the application-data folder to a temporary folder and leaves the
// program-wide settings as it found them.
class ConfigIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Dir.File("data").toUtf8());
    }
    // The variable is put back before Reload(), so that the settings are not taken from the
    // temporary folder again. The null character clears the default separator that Init() may have
    // set.
    void TearDown() override {
        TQuorlane::FreeInstance();
        qputenv("XDG_DATA_HOME", OldData);
        TConfigIni::Reload();
        TNumberFormatParser::SetDefaultImportDecimalSeparator(QChar());
    }
    // Makes the product folder as well, so a test that checks that the folder is absent has to do
    // so before the first call.
    QString ProductConfig() {
        QDir().mkpath(Dir.File("data/Quorlane"));
        return Dir.File("data/Quorlane/config.ini");
    }
    TempDir Dir;
    QByteArray OldData;
};

}  // namespace

TEST(ConfigIni, KeysAndTheirDefaults) {
    TempDir dir;
    const QString file = dir.File("config.ini");
    // Section and key names match in either case, and blanks around the equals sign and quotes
    // around the value are dropped. A switch is on for 1 and 2 but off for 0 and for the word
    // "yes". The separator is the first character of the value, so ";x" gives a semicolon, and an
    // empty value gives a null character.
    const struct {
        const char* Text;
        bool NotCreateEmpty;
        QChar Separator;
    } cases[] = {
        {"[DBExport]\r\nNotCreateEmptyExportFile=1\r\n[DBImport]\r\nDecimalSeparator=,\r\n", true, u','},
        {"[dbexport]\nnotcreateemptyexportfile = 2\n[DBIMPORT]\ndecimalseparator=\".\"\n", true, u'.'},
        {"[DBExport]\nNotCreateEmptyExportFile=0\n[DBImport]\nDecimalSeparator=\n", false, QChar()},
        {"[DBExport]\nNotCreateEmptyExportFile=yes\n[DBImport]\nDecimalSeparator=;x\n", false, u';'},
        {"[DBRead]\nOther=1\n", false, QChar()},
    };
    for (const auto& c : cases) {
        WriteBytes(file, c.Text);
        const TConfigIni config = TConfigIni::Load(file);
        EXPECT_TRUE(config.Exists());
        EXPECT_EQ(config.NotCreateEmptyExportFile(), c.NotCreateEmpty) << c.Text;
        EXPECT_EQ(config.ImportDecimalSeparator(), c.Separator) << c.Text;
    }
    // The file still holds the last case of the table, the one without the two known keys.
    EXPECT_EQ(TConfigIni::Load(file).Value("dbread", "OTHER"), "1");
    EXPECT_TRUE(TConfigIni::Load(file).HasValue("DBRead", "Other"));
    EXPECT_EQ(TConfigIni::Load(file).Value("DBRead", "Missing", "d"), "d");

    const TConfigIni none = TConfigIni::Load(dir.File("missing.ini"));
    EXPECT_FALSE(none.Exists());
    EXPECT_FALSE(none.NotCreateEmptyExportFile());
    EXPECT_TRUE(none.ImportDecimalSeparator().isNull());
}

TEST_F(ConfigIniTest, ReadOnceFromTheProductFolderWithoutCreatingIt) {
    EXPECT_EQ(TConfigIni::DefaultFileName(), Dir.File("data/Quorlane/config.ini"));
    TConfigIni::Reload();
    // Asking for the settings must not make the data folder as a side effect.
    EXPECT_FALSE(TConfigIni::Global().Exists());
    EXPECT_FALSE(QDir(Dir.File("data")).exists());

    WriteBytes(ProductConfig(), "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
    EXPECT_FALSE(TConfigIni::Global().NotCreateEmptyExportFile());  // already read
    TConfigIni::Reload();
    EXPECT_TRUE(TConfigIni::Global().NotCreateEmptyExportFile());
    WriteBytes(ProductConfig(), "[DBExport]\r\nNotCreateEmptyExportFile=0\r\n");
    EXPECT_TRUE(TConfigIni::Global().NotCreateEmptyExportFile());
}

TEST_F(ConfigIniTest, StartUpHandsTheDecimalSeparatorToTheNumberParser) {
    WriteBytes(ProductConfig(), "[DBImport]\r\nDecimalSeparator=,\r\n");
    TConfigIni::Reload();
    TQuorlane::Instance()->Init();
    EXPECT_EQ(TNumberFormatParser::DefaultImportDecimalSeparator(), QChar(u','));
    EXPECT_EQ(TNumberFormatParser().ImportDecimalSeparator, QChar(u','));
    // 3,75 in a column of plain numbers: the comma is the decimal separator.
    TNumberFormatParser parser;
    // DetectFormat("100") finds a format without separators, so only the default set by Init()
    // tells how the comma is to be read.
    EXPECT_EQ(parser.FormatNumber("3,75", parser.DetectFormat("100"), "Sql"), "3.75");

    // Without the key the locale's separator stands.
    WriteBytes(ProductConfig(), "[DBImport]\r\n");
    TConfigIni::Reload();
    // The second Init() has to replace the comma left by the first one, although the file no
    // longer names a separator.
    TQuorlane::Instance()->Init();
    EXPECT_EQ(TNumberFormatParser::DefaultImportDecimalSeparator(), TLocaleFormatSettings::Default().DecimalSeparator);
}
