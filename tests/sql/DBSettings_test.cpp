// The import and read settings of config.ini, loaded as the program loads
// them at start-up, and the number parsers that take the import separator.
#include <gtest/gtest.h>

#include "framework/core/UConfigIni.h"
#include "framework/dates/UNumberFormatParser.h"
#include "framework/engine/UAppDatabase.h"
#include "sql/UDBImportSettings.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// Runs the tests against process-wide settings: Load replaces them with those of a fresh
// config.ini in Dir, and TearDown loads them again from an empty path.
class DBSettingsTest : public ::testing::Test {
protected:
    // Loads the settings of a config.ini with this text (none: no file).
    void Load(const char* text) {
        const QString file = Dir.File(QStringLiteral("config.ini"));
        // A test calls Load repeatedly, so the previous file must go first; otherwise a null text
        // would read the old settings instead of none.
        QFile::remove(file);
        if (text)
            testsupport::WriteBytes(file, text);
        TAppDatabase::LoadSettings(TConfigIni::Load(file));
    }
    // The settings and the default separator are static and outlast the fixture; left alone, the
    // last ones loaded would reach later tests in the same process.
    void TearDown() override {
        TAppDatabase::LoadSettings(TConfigIni::Load(QString()));
        TNumberFormatParser::SetDefaultImportDecimalSeparator(QChar());
    }
    testsupport::TempDir Dir;
};

}  // namespace

TEST_F(DBSettingsTest, DecimalSeparatorReachesTheNumberParsers) {
    const QChar locale = TLocaleFormatSettings::Default().DecimalSeparator;
    // Only the first character of the value counts, so ",x" gives a comma, and section and key are
    // also found in lower case.
    const struct {
        const char* Text;
        QChar Separator;
    } cases[] = {
        {"[DBImport]\r\nDecimalSeparator=,x\r\nDefaultFieldType=varchar(50)\r\n", u','},
        {"[dbimport]\ndecimalseparator=.\n", u'.'},
        {"[DBImport]\nDecimalSeparator=\n", locale},  // empty: the locale's
        {"[DBRead]\nReadBuffer=10\n", locale},
        {nullptr, locale},  // no file
    };
    for (const auto& c : cases) {
        Load(c.Text);
        EXPECT_EQ(TDBImportSettings::DecimalSeparator(), c.Separator) << (c.Text ? c.Text : "no file");
        // The parser is made after Load, because a new one takes the separator loaded last.
        EXPECT_EQ(TNumberFormatParser().ImportDecimalSeparator, c.Separator) << (c.Text ? c.Text : "no file");
    }
    Load("[DBImport]\r\nDecimalSeparator=,\r\nDefaultFieldType=varchar(50)\r\n");
    EXPECT_EQ(TDBImportSettings::DefaultFieldType(), QStringLiteral("varchar(50)"));
    // 3,75 in a column of plain numbers: the comma is the decimal point.
    TNumberFormatParser comma;
    EXPECT_EQ(
        comma.FormatNumber(QStringLiteral("3,75"), comma.DetectFormat(QStringLiteral("100")), QStringLiteral("SQL")),
        QStringLiteral("3.75"));
    Load("[DBImport]\r\nDecimalSeparator=.\r\n");
    TNumberFormatParser point;
    // With the point as separator the comma is dropped as mere grouping, so the same 3,75 becomes
    // 375.
    EXPECT_EQ(
        point.FormatNumber(QStringLiteral("3,75"), point.DetectFormat(QStringLiteral("100")), QStringLiteral("SQL")),
        QStringLiteral("375"));
}

// [DBRead] wins over [Unload] except when it holds 50, the default, which counts as unset: 50 with
// 200 gives 200, but 100 with 200 gives 100. Text that is not a number also gives 50.
TEST_F(DBSettingsTest, ReadBufferFallsBackToTheOlderSection) {
    const struct {
        const char* Text;
        int ReadBuffer;
    } cases[] = {
        {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=200\n", 200},
        {"[DBRead]\nReadBuffer=100\n[Unload]\nReadBuffer=200\n", 100},
        {"[Unload]\nReadBuffer=300\n", 300},
        {"[DBRead]\nReadBuffer=many\n", 50},
        {"[DBImport]\nDecimalSeparator=,\n", 50},
        {nullptr, 50},
    };
    for (const auto& c : cases) {
        Load(c.Text);
        EXPECT_EQ(TDBReadSettings::ReadBuffer(), c.ReadBuffer) << (c.Text ? c.Text : "no file");
    }
}
