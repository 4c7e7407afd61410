// The user's decimal separator, short date and long time come from one reading
// of the environment's LC_NUMERIC and LC_TIME, and every number text of the
// program takes them from there. The test command runs these suites under a
// German and under the C locale (LC_ALL).
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/core/USystemUtil.h"
#include "framework/dates/UColumnTests.h"
#include "framework/dates/ULocaleFormatSettings.h"
#include "framework/dates/UNumberFormatParser.h"
#include "platform/USystemFormatSettings.h"
#include "spreadsheet/excel/XLSSheetData5.h"
#include "spreadsheet/model/ExcelMask.h"
#include "support/QtPrinters.h"

namespace {

const QString kGerman = QStringLiteral("de_DE.UTF-8");

// The German settings; a failure names the package when they are missing.
TSystemFormatSettings German() {
    const TSystemFormatSettings s = TSystemFormatSettings::FromLocaleNames(kGerman, kGerman);
    EXPECT_EQ(s.DecimalSeparator, u',') << "the locale de_DE.UTF-8 is not installed (Debian package locales-all)";
    return s;
}

QString Formatted(const QString& code, double value) {
    TExcelMask mask;
    mask.SetMask(code);
    return mask.FormatNumber(value);
}

// 15 March 2023, and its noon.
constexpr double kDay = 45000, kNoon = 45000.5;

}  // namespace

TEST(UserLocaleSettings, StrftimeFormatsBecomeNumberFormatCodes) {
    struct Case {
        const char* Format;
        const char* Code;
    };
    const Case cases[] = {
        {"%d.%m.%Y", R"(dd"."mm"."yyyy)"},
        {"%m/%d/%Y", R"(mm"/"dd"/"yyyy)"},
        {"%Y-%m-%d", R"(yyyy"-"mm"-"dd)"},
        {"%T", R"(hh":"mm":"ss)"},
        {"%H.%M.%S", R"(hh"."mm"."ss)"},
        {"%r", R"(hh":"mm":"ss" "AM/PM)"},
        {"%e. %B %Y", R"(d". "mmmm" "yyyy)"},
        {"%Ey/%Om/%d %Z", R"(yy"/"mm"/"dd" ")"},
        {"%D", R"(mm"/"dd"/"yy)"},
        {"a\"b%%", R"("ab%")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSystemFormatSettings::FormatCodeOfStrftime(c.Format), QString::fromUtf8(c.Code)) << c.Format;
}

// What each kind of locale gives; C, POSIX and a locale that is not installed
// give the invariant forms.
TEST(UserLocaleSettings, ReadFromTheNamedLocales) {
    const TSystemFormatSettings de = German();
    EXPECT_EQ(de.ThousandSeparator, u'.');
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral(R"(dd"."mm"."yyyy)"));
    EXPECT_EQ(de.LongTimeFormat, QStringLiteral(R"(hh":"mm":"ss)"));
    const TSystemFormatSettings us =
        TSystemFormatSettings::FromLocaleNames(QStringLiteral("en_US.UTF-8"), QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(us.DecimalSeparator, u'.');
    EXPECT_EQ(us.ThousandSeparator, u',');
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral(R"(mm"/"dd"/"yyyy)"));
    EXPECT_EQ(us.LongTimeFormat, QStringLiteral(R"(hh":"mm":"ss" "AM/PM)"));
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", ""}) {
        const TSystemFormatSettings s =
            TSystemFormatSettings::FromLocaleNames(QString::fromLatin1(name), QString::fromLatin1(name));
        EXPECT_EQ(s.DecimalSeparator, u'.') << name;
        EXPECT_EQ(s.ThousandSeparator, u',') << name;
        EXPECT_EQ(s.ShortDateFormat, QStringLiteral("yyyy-mm-dd")) << name;
        EXPECT_EQ(s.LongTimeFormat, QStringLiteral("hh:mm:ss")) << name;
    }
    // Numbers and times may come from different locales.
    const TSystemFormatSettings mixed = TSystemFormatSettings::FromLocaleNames(kGerman, QStringLiteral("C"));
    EXPECT_EQ(mixed.DecimalSeparator, u',');
    EXPECT_EQ(mixed.ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
}

// The codes read from a locale show dates and times through the number-format
// formatter: minutes after hours also between quoted separators.
TEST(UserLocaleSettings, DateAndTimeCodesShowTheLocalesForms) {
    const TSystemFormatSettings de = German();
    EXPECT_EQ(Formatted(de.ShortDateFormat, kDay), QStringLiteral("15.03.2023"));
    EXPECT_EQ(Formatted(de.LongTimeFormat, kNoon + 1.0 / 24 / 60 * 7), QStringLiteral("12:07:00"));
    const TSystemFormatSettings us =
        TSystemFormatSettings::FromLocaleNames(QStringLiteral("en_US.UTF-8"), QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(Formatted(us.ShortDateFormat, kDay), QStringLiteral("03/15/2023"));
    EXPECT_EQ(Formatted(us.LongTimeFormat, 45000.75), QStringLiteral("06:00:00 PM"));
    const TSystemFormatSettings c = TSystemFormatSettings::Invariant();
    EXPECT_EQ(Formatted(c.ShortDateFormat + u' ' + c.LongTimeFormat, kNoon), QStringLiteral("2023-03-15 12:00:00"));
}

// The general number text and the built-in date ids follow the settings in
// place; the invariant ones keep the forms of the C locale.
TEST(UserLocaleSettings, CellTextsFollowTheSettings) {
    struct Restore {
        ~Restore() { TSystemFormatSettings::ResetSystem(); }
    } restore;
    TSystemFormatSettings::SetSystem(German());
    EXPECT_EQ(XLSGeneralNumber(0.1), QStringLiteral("0,1"));
    EXPECT_EQ(XLSGeneralNumber(-1234.5), QStringLiteral("-1234,5"));
    EXPECT_EQ(XLSGeneralNumber(1.5e-7), QStringLiteral("1,5E-7"));
    EXPECT_EQ(XLSGeneralNumber(12), QStringLiteral("12"));
    EXPECT_EQ(SystemDecimalSeparator(), QStringLiteral(","));
    EXPECT_EQ(Formatted(XLSBuiltInDateCode(22), kNoon), QStringLiteral("15.03.2023 12:00:00"));
    EXPECT_EQ(Formatted(XLSBuiltInDateCode(22, true), kDay), QStringLiteral("15.03.2023"));
    EXPECT_EQ(XLSBuiltInDateCode(21), QString());
    TSystemFormatSettings::SetSystem(TSystemFormatSettings::Invariant());
    EXPECT_EQ(XLSGeneralNumber(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(SystemDecimalSeparator(), QStringLiteral("."));
    EXPECT_EQ(Formatted(XLSBuiltInDateCode(14), kDay), QStringLiteral("2023-03-15"));
    EXPECT_EQ(Formatted(XLSBuiltInDateCode(20), kNoon), QStringLiteral("12:00:00"));
    EXPECT_EQ(Formatted(XLSBuiltInDateCode(22), kNoon), QStringLiteral("2023-03-15 12:00:00"));
}

// Under the locale the test runs in: the settings of the environment, and the
// same separator wherever a number is read or shown.
TEST(UserLocaleEnvironment, OneSeparatorForEveryNumberText) {
    const char* all = std::getenv("LC_ALL");
    const QString name = QString::fromLocal8Bit(all ? all : "");
    const TSystemFormatSettings& s = TSystemFormatSettings::System();
    if (name == kGerman) {
        EXPECT_EQ(s.DecimalSeparator, u',');
        EXPECT_EQ(s.ShortDateFormat, QStringLiteral(R"(dd"."mm"."yyyy)"));
    } else if (name == QLatin1String("C")) {
        EXPECT_EQ(s.DecimalSeparator, u'.');
        EXPECT_EQ(s.ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
        EXPECT_EQ(s.LongTimeFormat, QStringLiteral("hh:mm:ss"));
    }
    const QChar sep = s.DecimalSeparator;
    EXPECT_EQ(SystemDecimalSeparator(), QString(sep));
    EXPECT_EQ(TLocaleFormatSettings::Default().DecimalSeparator, sep);
    EXPECT_EQ(XLSGeneralNumber(12.5), QStringLiteral("12") + sep + QStringLiteral("5"));
    // The column test takes a value in the user's form as a float.
    TSampleRows rows{{QStringLiteral("12") + sep + QStringLiteral("5")}, {QStringLiteral("3")}};
    EXPECT_TRUE(IsFloatColumn(rows, 0));
    // The number parser reads it as 12.5 for SQL.
    TNumberFormatParser parser;
    const QString text = QStringLiteral("12") + sep + QStringLiteral("5");
    EXPECT_EQ(parser.FormatNumber(text, parser.DetectFormat(text), QStringLiteral("SQL")), QStringLiteral("12.5"));
}
