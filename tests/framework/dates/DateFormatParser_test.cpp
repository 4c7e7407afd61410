/*
 * Checks the parser that recognises date formats, reads text into date and time values, and
 * converts values for a destination database. Its format list and patterns come from the detection
 * table; a mask such as yyyy-mm-dd then selects how a value is read. Misses take different forms
 * that callers must tell apart: a "Cannot Detect" text, a default format, an empty result, the
 * unchanged value, or an exception for parts that fit the mask but form no real date or time. A
 * subclass in the tests overrides the conversion hooks, which depend on AfterConstruction having
 * run. Month names and AM/PM texts come from the locale settings and are also tested directly on
 * the translator.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/LocaleCases.h"
#include "common/src/base/UException.h"
#include "framework/dates/UDateFormatParser.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using testsupport::LocaleSettings;

namespace {

// Takes the locale by name so that a case row can carry it: "de" brings German month names, "zh"
// Chinese ones and the Chinese AM and PM texts.
std::unique_ptr<TDateFormatParser> MakeParser(const char* locale) {
    TLocaleFormatSettings s = LocaleSettings(locale);
    return TDateFormatParser::Create(&s);
}

// Turns a missing result into text as well, so that dates and misses can stand in one column of
// expected values. Milliseconds are printed in full, so a lost or rounded fraction shows.
QString Iso(const std::optional<QDateTime>& dt) {
    return dt ? dt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("<none>");
}

}  // namespace

TEST(DateFormatParser, TablesAfterConstruction) {
    auto parser = MakeParser("C");
    EXPECT_EQ(parser->FormatNames().size(), 89);
    EXPECT_EQ(parser->FormatNames().first(), QStringLiteral("Auto Detect"));
    // "Auto Detect" takes index 0, so the first row of the detection table appears at index 1.
    // This is why there are 89 names but 88 patterns.
    EXPECT_EQ(parser->FormatNames()[1], QStringLiteral("dd/mon/yyyy:hh24:mi:ss TZR"));
    EXPECT_EQ(parser->FormatNames().last(), QStringLiteral("Excel DateTime"));
    // This map runs backwards, from the database's spelling of a format to the mask the parser
    // works with.
    EXPECT_EQ(parser->MaskByDBFormat().Value(QStringLiteral("YYYY-MM-DD")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(parser->TagByFragment().Count(), 17);
    EXPECT_EQ(parser->TagByFragment().Value(QStringLiteral(R"((\d{2}))")), QStringLiteral("YEAR_2_REG"));
    EXPECT_EQ(parser->TagByFragment().Value(QStringLiteral(R"((\d\d))")), QStringLiteral("F2_REG"));
    EXPECT_EQ(parser->FormatPatterns().Count(), 88);
}

// The pattern and label lists are made once, on first use, for every parser:
// parsers made on several threads at once (this test runs in a process of
// its own, so nothing is made before) each see them whole and detect alike.
TEST(DateFormatParserThreads, SharedListsOnFirstUseFromManyThreads) {
    constexpr int kThreads = 8;
    // Shared by reference with all the threads; it is only read, and it outlives them because they
    // are joined before the test ends.
    const TLocaleFormatSettings settings = LocaleSettings("C");
    struct Seen {
        int Labels = 0, Patterns = 0;
        QString Pattern, Label, Detected;
    };
    // Sized before the threads start, so no element moves while they run, and each thread fills
    // its own element without a lock. The checks wait until after the joins.
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &settings, &seen] {
            const auto parser = TDateFormatParser::Create(&settings);
            Seen& s = seen[size_t(t)];
            s.Patterns = parser->FormatPatterns().Count();
            s.Labels = parser->TagByFragment().Count();
            s.Pattern = parser->FormatPatterns().Value(QStringLiteral("yyyy-mm-dd"));
            s.Label = parser->TagByFragment().Value(QStringLiteral(R"((\d{4}))"));
            s.Detected = parser->DetectFormat(QStringLiteral("02.01.2020 10:11:12"));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.Patterns, 88);
        EXPECT_EQ(s.Labels, 17);
        EXPECT_EQ(s.Pattern, QStringLiteral(R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$)"));
        EXPECT_EQ(s.Label, QStringLiteral("YEAR_4_REG"));
        EXPECT_EQ(s.Detected, QStringLiteral("dd.mm.yyyy hh24:mi:ss"));
    }
}

TEST(DateFormatParser, Detection) {
    auto parser = MakeParser("C");
    // DetectFormat answers a miss with the default date and time format, not with "Cannot Detect";
    // a caller that needs to know about the miss has to use ValueFormat or the column functions.
    EXPECT_EQ(parser->DetectFormat(QStringLiteral("abc")), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    EXPECT_EQ(parser->DetectFormat(QStringLiteral("2020-01-02")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(parser->GetDBFormat(QStringLiteral("ISODate")), QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffTZR"));

    // The rows are two cells wide. Column 1 mixes dates with n/a and a blank, which are skipped,
    // and column 0 holds text that fits no format.
    const TSampleRows rows{{"x", "01/02/2020"}, {"w", "n/a"}, {"y", "13/02/2020"}, {"z", ""}};
    EXPECT_EQ(parser->DetectColumnFormat(rows, 1), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(parser->DetectColumnFormat(rows, 0), QStringLiteral("Cannot Detect"));
    // The capitals make a difference: they mean there was nothing to look at, because the column
    // lies beyond the rows or the sample is empty. The mixed-case text means that values were seen
    // and no format fitted them.
    EXPECT_EQ(parser->DetectColumnFormat(rows, 2), QStringLiteral("CANNOT DETECT"));
    EXPECT_EQ(parser->DetectColumnFormat({}, 0), QStringLiteral("CANNOT DETECT"));
    EXPECT_EQ(parser->DetectColumnDBFormat(rows, 1), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(parser->DetectColumnDBFormat(rows, 0), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
}

// A column's format is one that every value of the sample fits: the first of
// the table that does, whatever the order of the values; none when no format
// fits them all.
TEST(DateFormatParser, ColumnFormatFitsEveryValue) {
    auto parser = MakeParser("C");
    // Reading 13/01/2024 needs the day first, and the ambiguous 05/06/2024 goes along wherever it
    // stands. Without such a value the month-first row wins by table order. 13/01 and 01/13 rule
    // out each other's format, so nothing is left. N/A is skipped, whereas "soon" counts as a
    // value and spoils the column.
    struct Case {
        QStringList values;
        QString format;
    } cases[] = {
        {{"13/01/2024", "05/06/2024", "01/02/2024"}, "dd/mm/yyyy"},
        {{"05/06/2024", "13/01/2024", "01/02/2024"}, "dd/mm/yyyy"},
        {{"05/06/2024", "01/02/2024"}, "mm/dd/yyyy"},
        {{"05/06/2024", "01/13/2024", "N/A"}, "mm/dd/yyyy"},
        {{"13/01/2024", "01/13/2024"}, "Cannot Detect"},
        {{"2024-01-05", "2024-01-05 10:30:00"}, "Cannot Detect"},
        // A fraction of zero left out beside one written: one format reads both.
        {{"2024-01-02T10:30:00+05:00", "2024-01-02T23:30:00.5-02:30"}, "yyyy-mm-ddThh24:mi:ssTZR"},
        {{"2024-01-02T23:30:00.5-02:30", "2024-01-02T10:30:00+05:00"}, "yyyy-mm-ddThh24:mi:ssTZR"},
        {{"2024-01-05", "soon"}, "Cannot Detect"},
        {{"soon", "2024-01-05"}, "Cannot Detect"},
    };
    for (const Case& c : cases) {
        TSampleRows rows;
        for (const QString& v : c.values)
            rows.append({v});
        EXPECT_EQ(parser->DetectColumnFormat(rows, 0), c.format) << c.values.join(' ').toStdString();
        // The database form follows from the detected one: the converted mask on a hit, the
        // parser's default format on a miss.
        const QString db =
            c.format == QLatin1String("Cannot Detect") ? parser->DefaultDBFormat() : parser->ToDBFormat(c.format);
        EXPECT_EQ(parser->DetectColumnDBFormat(rows, 0), db) << c.values.join(' ').toStdString();
    }
}

// ParseDateTime under the three locales. Expected "<none>" means "not a date".
TEST(DateFormatParser, ParseDateTime) {
    struct Case {
        const char* locale;
        const char* value;
        const char* format;
        const char* expected;
    };
    // Two-digit years land in 2000 to 2099, so 99 gives 2099. Fractions are cut to milliseconds,
    // not rounded: .987654321 gives .987. 12 PM stays 12 and 12 AM becomes 0. An offset is read
    // but the clock stays as written. Excel serial 60 stands for 29 February 1900, a day that did
    // not exist, so it gives no date. English month names work under "de" too. The Chinese name
    // for November contains the one for January, so the longer name has to be recognised first.
    const Case cases[] = {
        {"C", "2020-01-02 10:11:12", "yyyy-mm-dd hh24:mi:ss", "2020-01-02 10:11:12.000"},
        {"C", "05/06/21", "mm/dd/yy", "2021-05-06 00:00:00.000"},
        {"C", "2020-01-02", "yyyy-mm-dd hh24:mi:ss", "<none>"},
        {"C", "abc", "Auto Detect", "<none>"},
        {"C", "2020-01-02", "detect per record", "2020-01-02 00:00:00.000"},
        {"C", " \"2020-01-02\" ", "yyyy-mm-dd", "2020-01-02 00:00:00.000"},
        {"C", "2020-01-02t10:11:12", "yyyy-mm-ddThh24:mi:ss", "2020-01-02 10:11:12.000"},
        {"C", "02 Jan 2006", "dd mon yyyy", "2006-01-02 00:00:00.000"},
        {"C", "December 31, 1999", "mon dd, yyyy", "1999-12-31 00:00:00.000"},
        {"C", "02 Xyz 2006", "dd mon yyyy", "<none>"},
        {"C", "2020-01-02 10:11:12+08:00", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12.000"},
        {"C", "Mon, 02 Jan 2006 15:04:05 -0700", "dy, dd mon yyyy hh24:mi:ss TZR", "2006-01-02 15:04:05.000"},
        {"C", "01/02/2020 12:30:00 PM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 12:30:00.000"},
        {"C", "01/02/2020 12:30:00 AM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 00:30:00.000"},
        {"C", "01/02/2020 01:30:00 pm", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 13:30:00.000"},
        {"C", "2020-01-02 10:11:12.5", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-02 10:11:12.500"},
        {"C", "2020-01-02 10:11:12.25", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 10:11:12.250"},
        {"C", "2020-01-02 10:11:12.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-02 10:11:12.123"},
        {"C", "2020-01-02 10:11:12.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:11:12.123"},
        {"C", "2020-01-02 10:11:12.987654321", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 10:11:12.987"},
        {"C", "19991231", "yyyymmdd", "1999-12-31 00:00:00.000"},
        {"C", "199912", "yyyymm", "1999-12-01 00:00:00.000"},
        {"C", "991231", "yymmdd", "2099-12-31 00:00:00.000"},
        {"C", "ISODate(\"2020-01-02T10:11:12.123Z\")", "ISODate", "2020-01-02 10:11:12.123"},
        {"C", "43831", "Excel Date", "2020-01-01 00:00:00.000"},
        {"C", "43831.5", "Excel DateTime", "2020-01-01 12:00:00.000"},
        {"C", "60", "Excel Date", "<none>"},
        {"de", "02 Dez 2020", "dd mon yyyy", "2020-12-02 00:00:00.000"},
        {"de", "02 Dezember 2020", "dd mon yyyy", "2020-12-02 00:00:00.000"},
        {"de", "02 März 2020", "dd mon yyyy", "2020-03-02 00:00:00.000"},
        {"de", "02 Oct 2020", "dd mon yyyy", "2020-10-02 00:00:00.000"},
        {"de", "43831.5", "Excel DateTime", "2020-01-01 12:00:00.000"},
        {"zh", "2020/01/02 下午 03:04:05", "yyyy/mm/dd AM hh:mi:ss", "2020-01-02 15:04:05.000"},
        {"zh", "2020/01/02 上午 12:04:05", "yyyy/mm/dd AM hh:mi:ss", "2020-01-02 00:04:05.000"},
        {"zh", "02 十二月 2020", "dd mon yyyy", "2020-12-02 00:00:00.000"},
        {"zh", "02 十一月 2020", "dd mon yyyy", "2020-11-02 00:00:00.000"},
    };
    for (const Case& c : cases) {
        // A new parser for each case, because the locale is set at creation, and so that nothing
        // held over from one value can affect the next.
        auto parser = MakeParser(c.locale);
        EXPECT_EQ(Iso(parser->ParseDateTime(QString::fromUtf8(c.value), QString::fromUtf8(c.format))),
                  QString::fromUtf8(c.expected))
            << c.locale << " " << c.value;
    }
}

TEST(DateFormatParser, ParseDateTimeRaisesForPartsOutOfRange) {
    auto parser = MakeParser("C");
    // Both values pass the format check: the day part allows up to 31 whatever the month, and the
    // hour part allows 24. They fail only when the date or time is put together, so the error is
    // an exception here and not an empty result.
    const char* const cases[][3] = {
        {"2020-02-30", "yyyy-mm-dd", "Invalid argument to date encode"},
        {"2020-01-02 24:00:00", "yyyy-mm-dd hh24:mi:ss", "Invalid argument to time encode"},
    };
    for (const auto& c : cases) {
        try {
            parser->ParseDateTime(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
            // Reached only if the call above returns, so a missing exception fails the test too.
            ADD_FAILURE() << "no error for " << c[0];
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c[2]));
        }
    }
}

// ConvertValue of spreadsheet serials: a point whatever the locale, text kept,
// the 1900 leap day, the fraction rounded to milliseconds.
// A value whose format names an offset from UTC gives the clock it wrote and
// the offset (minutes east); a value of any other format gives none.
TEST(DateFormatParser, ParseZoned) {
    auto parser = MakeParser("en_US");
    struct Case {
        const char* Value;
        const char* Clock;  // ClockText(9) and OffsetText(), or nullptr for no zone
        const char* Utc;
    };
    // The UTC column is the clock minus the offset: 02:30 at -05:30 gives 08:00, and 01:00 at
    // +02:00 on 1 January gives 23:00 on the last day of the year before. Fractions keep the
    // number of digits written, so .5 stays .5 and .000 stays .000. Offsets may be written with or
    // without the colon, and a lower-case z counts as UTC. Text after the zone or a missing zone
    // gives no result.
    const Case cases[] = {
        {"2024-05-01T08:00:00Z", "2024-05-01 08:00:00 +00:00", "2024-05-01 08:00:00"},
        {"2024-05-01 08:00:00z", "2024-05-01 08:00:00 +00:00", "2024-05-01 08:00:00"},
        {"2024-05-01T10:00:00+02:00", "2024-05-01 10:00:00 +02:00", "2024-05-01 08:00:00"},
        {"2024-05-01 02:30:00-0530", "2024-05-01 02:30:00 -05:30", "2024-05-01 08:00:00"},
        {"2024-05-01T00:30:00.123-08:00", "2024-05-01 00:30:00.123 -08:00", "2024-05-01 08:30:00.123"},
        {"2024-05-01T08:00:00.123456789Z", "2024-05-01 08:00:00.123456789 +00:00", "2024-05-01 08:00:00.123456789"},
        {"2024-05-01 08:00:00 UTC", "2024-05-01 08:00:00 +00:00", "2024-05-01 08:00:00"},
        {"ISODate(\"2024-05-01T09:00:00.000+01:00\")", "2024-05-01 09:00:00.000 +01:00", "2024-05-01 08:00:00.000"},
        {"01/May/2024:10:00:00 +0200", "2024-05-01 10:00:00 +02:00", "2024-05-01 08:00:00"},
        {"Wed, 01 May 2024 08:00:00 +0000", "2024-05-01 08:00:00 +00:00", "2024-05-01 08:00:00"},
        {"Wed May 01 2024 10:00:00 GMT+0200", "2024-05-01 10:00:00 +02:00", "2024-05-01 08:00:00"},
        {"Wed May 01 03:00:00 -0500 2024", "2024-05-01 03:00:00 -05:00", "2024-05-01 08:00:00"},
        {"2024-01-01T01:00:00+02:00", "2024-01-01 01:00:00 +02:00", "2023-12-31 23:00:00"},
        // ISO 8601 forms the formats have no row for.
        {"2024-05-01T08:00Z", "2024-05-01 08:00:00 +00:00", "2024-05-01 08:00:00"},
        {"2024-05-01T10:00:00.5+0200", "2024-05-01 10:00:00.5 +02:00", "2024-05-01 08:00:00.5"},
        {"ISODate(\"2024-05-01T08:00:00.1234Z\")", "2024-05-01 08:00:00.1234 +00:00", "2024-05-01 08:00:00.1234"},
        {"2024-05-01 08:00:00", nullptr, nullptr},
        {"2024-05-01T08:00:00", nullptr, nullptr},
        {"2024-05-01", nullptr, nullptr},
        {"ISODate(\"2024-05-01T08:00:00\")", nullptr, nullptr},
        {"no date", nullptr, nullptr},
        {"2024-05-01T08:00:00 Zulu", nullptr, nullptr},
        // Digits after the seconds without a sign are no zone.
        {"2024-01-02 10:30:61", nullptr, nullptr},
        {"2024-06-30 23:59:60", nullptr, nullptr},
        {"2024-01-02 10:30:007", nullptr, nullptr},
        {"2024-01-02T10:30:61", nullptr, nullptr},
        {"2020-01-02 10:11:12.1234567 8", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        const std::optional<TZonedTime> t = parser->ParseZoned(QString::fromUtf8(c.Value));
        // Compares presence first and stops on a mismatch, so the lines below do not read an empty
        // optional or a null expected text.
        ASSERT_EQ(t.has_value(), c.Clock != nullptr);
        if (!t)
            continue;
        EXPECT_EQ(t->ClockText(9) + QLatin1Char(' ') + t->OffsetText(), QLatin1String(c.Clock));
        EXPECT_EQ(t->ToUtc().ClockText(9), QLatin1String(c.Utc));
        // Moving to UTC changes the clock and the offset but not the instant, so the seconds must
        // stay equal.
        EXPECT_EQ(t->ToUtc().UtcSeconds(), t->UtcSeconds());
    }
    // The clock stands 3601 seconds after the epoch's midnight, and the offset of one hour takes
    // away 3600, which leaves 1.
    EXPECT_EQ(parser->ParseZoned(QStringLiteral("1970-01-01T01:00:01+01:00"))->UtcSeconds(), 1);
    // The argument limits the digits of the fraction: nine were written and six are shown, cut off
    // at the end.
    EXPECT_EQ(parser->ParseZoned(QStringLiteral("2024-05-01T08:00:00.123456789Z"))->ClockText(6),
              "2024-05-01 08:00:00.123456");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { parser->ParseZoned(QStringLiteral("2024-02-30T08:00:00Z")); }),
              "Invalid argument to date encode");
    // An offset that can be read but is too large raises an error, unlike a missing zone, which
    // gives an empty result.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { parser->ParseZoned(QStringLiteral("2024-05-01T08:00:00+24:00")); }),
              "The time zone offset +24:00 is beyond 18 hours");
}

TEST(DateFormatParser, ConvertExcelSerials) {
    struct Case {
        const char* value;
        const char* format;
        const char* expected;
    };
    // The whole part of a serial counts days and the fraction is a share of a day: 0.1 is 2.4
    // hours, so 02:24:00, and .25 is 06:00:00. Serial 60 is written out as 1900-02-29, although
    // ParseDateTime gives no date for it, because this conversion yields text. Input that is not a
    // serial comes back unchanged, and so does a value whose format is not an Excel one.
    const Case cases[] = {
        {"43831", "Excel Date", "2020-01-01"},
        {"0.5", "Excel Time", "12:00:00"},
        {"0.1", "Excel Time", "02:24:00"},
        {"43831.5", "Excel DateTime", "2020-01-01 12:00:00"},
        {"45000.25", "detect per record", "2023-03-15 06:00:00"},
        {"1", "Excel Date", "1900-01-01"},
        {"59", "Excel Date", "1900-02-28"},
        {"60", "Excel Date", "1900-02-29"},
        {"61", "Excel Date", "1900-03-01"},
        {"43831,5", "Excel DateTime", "43831,5"},
        {"abc", "Excel Date", "abc"},
        {"", "Excel Date", ""},
        {"2020-01-02", "yyyy-mm-dd", "2020-01-02"},
    };
    // The expected texts are the same for all three locales, so "43831,5" stays plain text even
    // under "de", where the comma is the decimal sign.
    for (const char* locale : {"C", "de", "zh"}) {
        auto parser = MakeParser(locale);
        for (const Case& c : cases) {
            EXPECT_EQ(parser->ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                      QString::fromUtf8(c.expected))
                << locale << " " << c.value;
        }
    }
}

namespace {

// A dialect parser whose clean-up chain runs every step, and which rewrites
// one format of its own.
class TStepsParser : public TDateFormatParser {
    QUORLANE_CLASS(TStepsParser)
public:
    // Masks listed here are the ones NeedsRewrite reports, and their values pass through
    // RewriteValue on conversion.
    void InitDBFormats() override { RewriteMasks << QStringLiteral("yyyymmdd"); }
    // Cuts by fixed positions and so relies on eight digits: 20200102 becomes 2020, 01 and 02
    // joined by dashes.
    void RewriteValue() override {
        Value = Value.left(4) + QLatin1Char('-') + Value.mid(4, 2) + QLatin1Char('-') + Value.mid(6);
    }
    // Other masks go through unchanged. The renamed one takes its new spelling into the format
    // list, which the end of the next test looks up.
    QString ToDBFormat(const QString& format) override {
        return format == QLatin1String("yyyy-mm-dd") ? QStringLiteral("YYYY-MM-DD") : format;
    }
    // The steps edit Value in place, one after the other. 2020-01-02T10:11:12.123Z loses the Z,
    // then .123, then has its T turned into a blank. A step that finds nothing to do must leave
    // the value alone: in 2020-01-02 the "-02" must not be taken for an offset.
    void NormalizeValue() override {
        UnwrapIsoDate();
        RemoveWeekday();
        RemoveTrailingZ();
        RemoveFraction();
        RemoveTimeZone();
        ReplaceTWithBlank();
        TranslateAmPm();
        MonthNamesToNumbers();
    }
};

}  // namespace

TEST(DateFormatParser, SubclassHooksAndCleanUpSteps) {
    struct Case {
        const char* locale;
        const char* value;
        const char* format;
        const char* expected;
    };
    // Month numbers come out without a leading zero, so January gives 1. Chinese AM and PM texts
    // become the English markers but keep their place in the value. The second case names its
    // format in the database's spelling and keeps its value.
    const Case cases[] = {
        {"C", "20200102", "yyyymmdd", "2020-01-02"},
        {"C", "2020-01-02", "YYYY-MM-DD", "2020-01-02"},
        {"C", "Mon, 02 Jan 2006", "dy, dd mon yyyy", "02 1 2006"},
        {"C", "15 December 2020", "dd mon yyyy", "15 12 2020"},
        {"C", "2020-01-02T10:11:12.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-02 10:11:12"},
        {"C", "2020-01-02 10:11:12+08:00", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12"},
        {"de", "02 Dez 2020", "dd mon yyyy", "02 12 2020"},
        {"zh", "2020/01/02 下午 03:04:05", "yyyy/mm/dd AM hh:mi:ss", "2020/01/02 PM 03:04:05"},
        {"zh", "15 11月 2020", "dd mon yyyy", "15 11 2020"},
    };
    for (const Case& c : cases) {
        TStepsParser parser;
        // The parser is built directly and not through Create, so both setup steps are done by
        // hand. The settings go in first, and AfterConstruction comes last because a base class
        // constructor cannot reach the overrides of a subclass.
        parser.SetFormatSettings(LocaleSettings(c.locale));
        parser.AfterConstruction();
        EXPECT_EQ(parser.ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected))
            << c.locale << " " << c.value;
    }
    // No settings are passed this time; what is checked below does not depend on a locale.
    TStepsParser parser;
    parser.AfterConstruction();
    // The subclass's destination form names the format in the pick list.
    EXPECT_TRUE(parser.FormatNames().contains(QStringLiteral("YYYY-MM-DD")));
    EXPECT_TRUE(parser.NeedsRewrite(QStringLiteral("yyyymmdd")));

    // Sets the two members that the steps work on, so that one step can be tried without the rest
    // of a conversion.
    parser.Mask = QStringLiteral("ISODate");
    parser.Value = QStringLiteral("ISODate(\"2020-01-02T10:11:12Z\")");
    parser.UnwrapIsoDate();
    EXPECT_EQ(parser.Value, QStringLiteral("2020-01-02T10:11:12Z"));
    // Without quotes inside the brackets there is nothing to unwrap, and the value ends up empty
    // instead of keeping its old text.
    parser.Value = QStringLiteral("ISODate(2020)");
    parser.UnwrapIsoDate();
    EXPECT_EQ(parser.Value, QString());
}

TEST(DateLocaleTranslator, MonthNamesAndMarkers) {
    TDateLocaleTranslator c(LocaleSettings("C"));
    EXPECT_EQ(c.MonthNamesToNumbers(QStringLiteral("15 Mar 2020")), QStringLiteral("15 3 2020"));
    // Full names count as well as short ones, in any letter case. Numbers start at 1, and 0 means
    // that the word is no month, as for the weekday in the next line.
    EXPECT_EQ(c.MonthNumber(QStringLiteral("SEPTEMBER")), 9);
    EXPECT_EQ(c.MonthNumber(QStringLiteral("Mon")), 0);
    TDateLocaleTranslator de(LocaleSettings("de"));
    // The list of names counts from 0, so December is at 11, while MonthNumber would call it 12.
    EXPECT_EQ(de.LocalMonthNames().at(11), QStringLiteral("Dez"));
    EXPECT_TRUE(de.HasLocalMonthName(QStringLiteral("3 Okt 2020")));
    // Translation goes to the short English name in lower case, also when the value has the full
    // local name.
    EXPECT_EQ(de.TranslateMonthNames(QStringLiteral("3 Oktober 2020")), QStringLiteral("3 oct 2020"));
    TDateLocaleTranslator zh(LocaleSettings("zh"));
    EXPECT_EQ(zh.AmPmTexts(), QStringList({QStringLiteral("上午"), QStringLiteral("下午")}));
    EXPECT_TRUE(zh.HasAmPm(QStringLiteral("下午 3:04")));
    // Both markers are replaced within one value, each where it stands.
    EXPECT_EQ(zh.TranslateAmPm(QStringLiteral("上午 1 下午")), QStringLiteral("AM 1 PM"));
    EXPECT_EQ(zh.MonthNamesToNumbers(QStringLiteral("11月 1月")), QStringLiteral("11 1"));
}

// A value is read in a column's own format: a zone's format reads a value
// without one by its form without the zone; a second of 60 or more fits no
// format, and digits after the seconds are no zone without a sign.
TEST(DateFormatParser, ValuesReadInTheColumnsFormat) {
    auto parser = MakeParser("en_US");
    struct Case {
        const char* Format;
        const char* Plain;  // PlainMask
    };
    // The zone part is dropped together with the blank before it, whether it is written TZR, Z or
    // UTC. An empty answer means that there is no plain form to read by: that holds for the first
    // table format, although it names a zone, and for the two entries that are not masks. A mask
    // without a zone is its own plain form.
    const Case masks[] = {
        {"yyyy-mm-dd hh24:mi:ss", "yyyy-mm-dd hh24:mi:ss"},
        {"yyyy-mm-dd hh24:mi:ssTZR", "yyyy-mm-dd hh24:mi:ss"},
        {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "yyyy-mm-dd hh24:mi:ss.fffffff"},
        {"yyyy-mm-ddThh24:mi:ss.fffZ", "yyyy-mm-ddThh24:mi:ss.fff"},
        {"yyyy-mm-dd hh24:mi:ss UTC", "yyyy-mm-dd hh24:mi:ss"},
        {"dd/mon/yyyy:hh24:mi:ss TZR", ""},
        {"Auto Detect", ""},
        {"detect per record", ""},
        {"Excel Date", "Excel Date"},
    };
    for (const Case& c : masks)
        EXPECT_EQ(parser->PlainMask(QLatin1String(c.Format)), QLatin1String(c.Plain)) << c.Format;
    const QString plain = QStringLiteral("yyyy-mm-dd hh24:mi:ss");
    // A misfit must give no value at all. Otherwise 61 could be split into second 6 with 1 left
    // over, 007 could pass as 7, and a bare date could be taken for midnight.
    for (const char* misfit : {"2024-06-30 23:59:60", "2024-01-02 10:30:61", "2024-01-02 10:30:007", "2024-01-02"})
        EXPECT_FALSE(parser->ParseDateTime(QLatin1String(misfit), plain).has_value()) << misfit;
    // The Z at the end shows that the result is held as a UTC time, so the machine's own time zone
    // does not shift it.
    EXPECT_EQ(parser->ParseDateTime(QStringLiteral("2024-01-02 10:30:59"), plain)->toString(Qt::ISODate),
              "2024-01-02T10:30:59Z");
    // Detection, for a column's sample and per record, finds no zone there either.
    EXPECT_EQ(parser->ValueFormat(QStringLiteral("2024-01-02 10:30:61")), "Cannot Detect");
    // With a sign, two digits are enough for an offset; the same text without the sign would be no
    // zone.
    EXPECT_EQ(parser->ValueFormat(QStringLiteral("2024-01-02 10:30:00+01")), "yyyy-mm-dd hh24:mi:ssTZR");
    EXPECT_FALSE(parser->ParseDateTime(QStringLiteral("2024-01-02 10:30:61"), QStringLiteral("Auto Detect")));
    // With no format found for the record, the conversion hands the text back unchanged, so the
    // odd value is kept and not lost.
    EXPECT_EQ(parser->ConvertValue(QStringLiteral("2024-01-02 10:30:61"), TDateFormatParser::DetectPerRecord()),
              "2024-01-02 10:30:61");
}
