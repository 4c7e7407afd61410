/*
 * Checks number-text parsing in two steps: a text is first classified into a kind, then converted,
 * given that kind, to a target form, with a flag saying whether the result is a number. Parsers
 * are built from locale settings named in the test, so the same text can be tried under several
 * locales. The default import separator is shared by parsers built later, so the test that sets it
 * also clears it. The free text functions are checked apart from any parser.
 */
#include <gtest/gtest.h>

#include "support/LocaleCases.h"
#include "common/src/base/UException.h"
#include "framework/dates/UNumberFormatParser.h"
#include "support/QtPrinters.h"

using testsupport::LocaleSettings;

namespace {

std::unique_ptr<TNumberFormatParser> MakeNumberParser(const char* locale, QChar importSeparator = QChar()) {
    auto p = std::make_unique<TNumberFormatParser>(LocaleSettings(locale));
    if (!importSeparator.isNull())
        p->ImportDecimalSeparator = importSeparator;
    return p;
}

}  // namespace

// Detection and conversion of every kind; "SQL" is the literal form, "DB" the local form.
TEST(NumberFormatParser, KindsTable) {
    // A row's kind serves twice: as the expected detection and as the input of the conversion.
    struct Case {
        const char* locale;
        char import;  // 0: the locale's
        const char* text;
        TNumberFormat kind;
        const char* target;
        const char* expected;
        bool isNumber;
    };
    // A single comma is ambiguous: "1,234" is 1234 under C but 1.234 under de, while "0,123" is a
    // decimal even under C. Hex is plain base 16, so 1A5 gives 256 + 160 + 5 = 421, and sixteen F
    // digits need the full unsigned 64-bit range. Text that is no number comes back unchanged with
    // the flag false.
    const Case cases[] = {
        {"C", 0, "1,5", nfNethedland, "SQL", "1.5", true},
        {"C", 0, "1.234,56-", nfNethedland, "SQL", "-1234.56", true},
        {"de", 0, "1.234,56-", nfNethedland, "DB", "1.234,56-", false},
        {"C", 0, "1,234", nfNormal, "SQL", "1234", true},
        {"de", 0, "1,234", nfNethedland, "SQL", "1.234", true},
        {"C", 0, "0,123", nfNethedland, "SQL", "0.123", true},
        {"C", 0, "1,234,567", nfNormal, "SQL", "1234567", true},
        {"C", 0, "Yes", nfBoolean, "SQL", "1", true},
        {"zh", 0, "否", nfBoolean, "SQL", "0", true},
        {"C", 0, "TRUE", nfBoolean, "SQL", "1", true},
        {"C", 0, "FF", nfHex, "SQL", "255", true},
        {"C", 0, "1A5", nfHex, "SQL", "421", true},
        {"C", 0, "1E5", nfNormal, "SQL", "1E5", true},  // an exponent, as a workbook's General format writes it
        {"C", 0, "1E21", nfNormal, "SQL", "1E21", true},
        {"C", 0, "FFFFFFFFFFFFFFFF", nfHex, "SQL", "18446744073709551615", true},
        {"C", 0, "1234567890ABCDEF", nfHex, "SQL", "1311768467294899695", true},
        {"C", 0, "1e5", nfNormal, "SQL", "1e5", true},
        {"C", 0, "123", nfNormal, "SQL", "123", true},
        {"C", 0, "US$12", nfDollar, "SQL", "12", true},
        {"C", 0, "$1,234.56", nfDollar, "SQL", "1234.56", true},
        {"C", 0, "NumberInt(7)", nfNumberInt, "SQL", "7", true},
        {"C", 0, "NumberLong(42)", nfNumberLong, "SQL", "42", true},
        {"C", 0, "'2.5'", nfNormal, "SQL", "2.5", true},
        {"C", 0, "abc", nfNormal, "SQL", "abc", false},
        {"C", 0, "1; DROP TABLE t", nfNormal, "SQL", "1; DROP TABLE t", false},
        {"de", 0, "2.5", nfNormal, "DB", "2,5", true},
        {"C", 0, "2.5", nfNormal, "DB", "2.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.text << " " << c.target);
        auto p = MakeNumberParser(c.locale, c.import ? QChar(QLatin1Char(c.import)) : QChar());
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NumberFormatName(p->DetectFormat(text)), NumberFormatName(c.kind));
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails the check.
        bool isNumber = !c.isNumber;
        // Takes the row's kind rather than the detected one, so a wrong detection does not also
        // spoil this check.
        EXPECT_EQ(p->FormatNumber(text, c.kind, QString::fromLatin1(c.target), &isNumber),
                  QString::fromUtf8(c.expected));
        EXPECT_EQ(isNumber, c.isNumber);
    }
}

TEST(NumberFormatParser, ImportSeparatorOfNormalColumns) {
    // A column detected as nfNormal from its first value 100: later values follow the import separator.
    EXPECT_EQ(
        MakeNumberParser("C", QLatin1Char(','))->FormatNumber(QStringLiteral("3,75"), nfNormal, QStringLiteral("SQL")),
        QStringLiteral("3.75"));
    // With '.' as the import separator the comma counts as grouping and is dropped, even with only
    // two digits after it.
    EXPECT_EQ(
        MakeNumberParser("C", QLatin1Char('.'))->FormatNumber(QStringLiteral("3,75"), nfNormal, QStringLiteral("SQL")),
        QStringLiteral("375"));
    // The program-wide value (from config.ini) applies to parsers made afterwards.
    TNumberFormatParser::SetDefaultImportDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(TNumberFormatParser(LocaleSettings("C")).ImportDecimalSeparator, QLatin1Char(','));
    // A null default hands the choice back to the locale. The value outlives this test, so without
    // the reset later parsers in the process would still get ','.
    TNumberFormatParser::SetDefaultImportDecimalSeparator(QChar());
    EXPECT_EQ(TNumberFormatParser(LocaleSettings("de")).ImportDecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(TNumberFormatParser(LocaleSettings("zh")).ImportDecimalSeparator, QLatin1Char('.'));
}

TEST(NumberFormatParser, HexBeyondSixteenDigitsRaises) {
    auto p = MakeNumberParser("C");
    // Seventeen digits here need 65 bits, so the call throws instead of returning a cut-off value.
    EXPECT_THROW(p->FormatNumber(QStringLiteral("1FFFFFFFFFFFFFFFF"), nfHex, QStringLiteral("SQL")), Exception);
}

TEST(NumberFormatParser, TextRoutines) {
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        int flags;
        const char* expected;
    };
    // Flags of 0 replace the first exact match only. The search resumes behind each match, so
    // "aaaa" holds two "aa", not three. An empty search text changes nothing, and ignoring case
    // does not make "ß" equal to "SS".
    const Case cases[] = {
        {"aXbXc", "X", "YY", rfReplaceAll, "aYYbYYc"},
        {"aXbXc", "X", "YY", 0, "aYYbXc"},
        {"abc", "B", "z", rfIgnoreCase, "azc"},
        {"aaaa", "aa", "b", rfReplaceAll, "bb"},
        {"abcabc", "bc", "XY", rfReplaceAll, "aXYaXY"},
        {"abc", "", "z", rfReplaceAll, "abc"},
        {"", "a", "z", rfReplaceAll, ""},
        {"Straße STRASSE", "straße", "x", rfIgnoreCase | rfReplaceAll, "x STRASSE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastStringReplace(QString::fromUtf8(c.text), QString::fromUtf8(c.oldText),
                                    QString::fromUtf8(c.newText), c.flags),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
    EXPECT_TRUE(IsHexText(QStringLiteral("1A")));
    // Digits alone do not count as hex; a capital letter such as the A in "1A" is what tips it.
    EXPECT_FALSE(IsHexText(QStringLiteral("123")));
    EXPECT_FALSE(IsHexText(QStringLiteral("1a")));
    EXPECT_FALSE(IsHexText(QString()));
}
