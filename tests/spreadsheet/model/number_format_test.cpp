// Behaviours of the formatter beyond the peer table: locale settings, colours,
// the 1904 date system, code length and the cases the table does not reach.
#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/package/Xc12Utils5.h"

#include <gtest/gtest.h>

namespace {

// Formats one value with a mask of its own, so no colour, date system or code carries over from an
// earlier case.
QString Fmt(const QString& code, double v, bool date1904 = false) {
    TExcelMask m;
    m.SetDate1904(date1904);
    m.SetMask(code);
    return m.FormatNumber(v);
}

TEST(NumberFormat, Cases) {
    const struct {
        const char* Code;
        double Value;
        const char* Expected;
    } cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", -3.14159, "-3.14"},
        {"#,##0", 2500000, "2,500,000"},
        {"#,##0,", 2500000, "2,500"},
        {"0%", 0.256, "26%"},
        {"0.00E+00", 987, "9.87E+02"},
        {"0;(0);\"zero\"", 5, "5"},
        {"0;(0);\"zero\"", -5, "(5)"},
        {"0;(0);\"zero\"", 0, "zero"},
        {"000", -5, "-005"},
        {"$0.00", -5, "-$5.00"},
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"h:mm AM/PM", 0.5, "12:00 PM"},
        {"h:mm AM/PM", 0, "12:00 AM"},
        {"mm:ss.0", 1.25 / 86400, "00:01.3"},
        {"d-mmm-yy", 45000, "15-Mar-23"},
        {"d-mmm-y", 45000, "15-Mar-23"},
        {"d-mmm-y", 36526, "1-Jan-00"},
        {"h:mm:ss", 0.9999999, "0:00:00"},
        {"[h]:mm", 2.9999999, "72:00"},
        {"[mm]:ss", 1.0 / 24, "60:00"},
        {"0.00;-0.00;0.00", 0, "0.00"},
        {"General", 0.1 + 0.2, "0.3"},
        {"General", 1e20, "1E+20"},
        {"General", -1.5e-12, "-1.5E-12"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"##0.0E+0", 0.00012345, "123.5E-6"},
        {"# ??"
         "?/???",
         3.14159265358979, "3  16/113"},
        {"m/d/yyyy", 0, "1/0/1900"},
        {"m/d/yyyy", 60, "2/29/1900"},
        {"dddd", 1, "Sunday"},
        {"[$USD] 0.00", 1.5, "USD 1.50"},
        {"\\$0", 5, "$5"},
        {"0_)", 5, "5 "},
        {"0*-", 5, "5"},
        {"@", 12.5, "12.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt(QString::fromUtf8(c.Code), c.Value), QString::fromUtf8(c.Expected)) << c.Code << " " << c.Value;
}

TEST(NumberFormat, DateSystem1904) {
    EXPECT_EQ(Fmt(QStringLiteral("yyyy-mm-dd"), 0, true), QStringLiteral("1904-01-01"));
    EXPECT_EQ(Fmt(QStringLiteral("dddd"), 0, true), QStringLiteral("Friday"));
    // Day 0 is 1 January 1904. The years 1904 to 1907 have 366 + 3 * 365 = 1461 days, so day 1462
    // is 2 January 1908.
    EXPECT_EQ(Fmt(QStringLiteral("yyyy-mm-dd"), 1462, true), QStringLiteral("1908-01-02"));
}

// The colour belongs to the section chosen by the last formatted value, so Color and HasColor are
// meaningful only after FormatNumber. In the second section the minus sign comes from the code
// itself, so -3 shows one minus and not two.
TEST(NumberFormat, SectionColours) {
    TExcelMask m;
    m.SetMask(QStringLiteral("[Blue]0;[Red]-0"));
    EXPECT_EQ(m.FormatNumber(-3), QStringLiteral("-3"));
    EXPECT_TRUE(m.HasColor());
    EXPECT_EQ(m.Color(), 0x0000FFu);  // red, red in the low byte
    m.FormatNumber(3);
    EXPECT_EQ(m.Color(), 0xFF0000u);
    m.SetMask(QStringLiteral("[Color3]0"));
    m.FormatNumber(1);
    // Numbered colours are offset into the indexed palette: Color3 is entry 10.
    EXPECT_EQ(m.Color(), Xc12IndexedPalette[10]);
    m.SetMask(QStringLiteral("0"));
    m.FormatNumber(1);
    // A code without a colour must clear the one left by the code before it.
    EXPECT_FALSE(m.HasColor());
}

// The code keeps its neutral signs, a comma for thousands, a point for decimals and a slash in
// dates; only the output uses the settings.
TEST(NumberFormat, LocaleSettings) {
    TExcelMaskSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'.';
    // Month names are indexed from zero, so 2 is March.
    s.ShortMonthNames[2] = QStringLiteral("M\u00e4r");
    TExcelMask m(s);
    m.SetMask(QStringLiteral("#,##0.00"));
    EXPECT_EQ(m.FormatNumber(1234567.891), QStringLiteral("1.234.567,89"));
    m.SetMask(QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(m.FormatNumber(45000), QStringLiteral("15.03.2023"));
    m.SetMask(QStringLiteral("d-mmm"));
    EXPECT_EQ(m.FormatNumber(45000), QStringLiteral("15-M\u00e4r"));
}

TEST(NumberFormat, CodeLength) {
    TExcelMask m;
    m.SetMask(QString(255, u'0'));
    // The limit is 255 characters. A refused code leaves the previous one in force, which the next
    // line shows by still getting 255 digits.
    EXPECT_THROW(m.SetMask(QString(256, u'0')), Exception);
    EXPECT_EQ(m.FormatNumber(1).size(), 255);
}

}  // namespace

namespace {

// Odd codes from files give some text, never a failure.
TEST(NumberFormat, OddCodesAndValues) {
    const char* codes[] = {"# ?/99999999999999999999",
                           "?/1",
                           "[h]:mm",
                           "yyyy",
                           "\"unclosed",
                           "[Red",
                           "0.0E+",
                           "E+0",
                           ";;;",
                           "0;0;0;0;0",
                           "[>]0",
                           ".",
                           ",,,",
                           "#,##0.00,,,,,,",
                           "@@@",
                           "a/pm"};
    // The values cover both signs, zero, both ends of the magnitude range and 3e9, which is far
    // too large for a calendar date.
    const double values[] = {0, -1, 1e300, -1e300, 1e-300, 3e9, 123456.789};
    for (const char* code : codes)
        for (double v : values) {
            TExcelMask m;
            m.SetMask(QString::fromUtf8(code));
            EXPECT_NO_THROW(m.FormatNumber(v)) << code << " " << v;
        }
    // Serial 2958466 is the first day of the year 10000, so 3000000 lies 41534 days later, in
    // 10113.
    EXPECT_EQ(Fmt(QStringLiteral("yyyy-mm-dd"), 3e6), QStringLiteral("10113-09-19"));
}

// Serials a spreadsheet program shows no date for are shown as LibreOffice
// shows them (the texts below are its own): days before 30 December 1899
// count back from it, years past 9999 have five digits, a negative duration
// leads with its sign, and the time of a negative point in time is that of
// the day it falls on. Beyond what a date can show, the number itself.
TEST(NumberFormat, DatesOutsideTheSpreadsheetRangeAreShown) {
    // As a duration -1.25 is 1.25 * 24 = 30 hours with a leading sign. As a point in time it falls
    // on day -2 with 0.75 of that day gone, hence 28 December at 18:00. -1e-9 rounds to zero and
    // then shows no sign. 1e12 is beyond any date and comes out as the plain number.
    const struct {
        const char* Code;
        double Value;
        const char* Expected;
    } cases[] = {
        {"yyyy-mm-dd", -1, "1899-12-29"},
        {"yyyy-mm-dd", 2958466, "10000-01-01"},
        {"yyyy-mm-dd hh:mm:ss", 2958466.5, "10000-01-01 12:00:00"},
        {"[h]:mm", -0.5, "-12:00"},
        {"[h]:mm:ss", -1.25, "-30:00:00"},
        {"[mm]:ss", -0.75, "-1080:00"},
        {"[ss]", -1.5, "-129600"},
        {"[h]:mm", -1e-9, "0:00"},
        {"hh:mm", -0.5, "12:00"},
        {"yyyy-mm-dd hh:mm", -1.25, "1899-12-28 18:00"},
        {"yy-m-d", -1, "99-12-29"},
        {"dddd d mmmm yyyy", -1, "Friday 29 December 1899"},
        {"d h", -1.5, "28 12"},
        {"yyyy-mm-dd", -700000, "-0018-06-20"},
        {"yyyy-mm-dd", 1e12, "1000000000000"},
        {"yyyy-mm-dd", -1e12, "-1000000000000"},
        {"[h]:mm", 1e300, "1E+300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt(QString::fromUtf8(c.Code), c.Value), QString::fromUtf8(c.Expected)) << c.Code << " " << c.Value;
    // In the 1904 system negative days count back from 1 January 1904.
    EXPECT_EQ(Fmt(QStringLiteral("yyyy-mm-dd"), -1, true), QStringLiteral("1903-12-31"));
}

}  // namespace
