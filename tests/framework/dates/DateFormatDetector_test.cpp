/*
 * Checks the detector that assigns a date format to a single text value by taking the first row of
 * an ordered table that matches. Raw text goes through PrepareValue, which strips outer blanks and
 * quotes, then DetectRow gives a row index or -1, and Detect turns that into a format name. The
 * sample values, one for each row, feed most tests, either as they are or altered. Besides fixed
 * answers, the tests compare the quick paths (prefilter, long value handling, row scanner) with a
 * plain run of the regular expressions. The last one has several threads share the table from its
 * first use.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <random>
#include <thread>
#include <vector>

#include "framework/dates/UDateFormatDetector.h"
#include "support/QtPrinters.h"

namespace {

// One value per row of the detection table, in table order, each landing on
// exactly that row (no earlier row takes it).
const char* const kRowValues[] = {
    "10/Oct/2000:13:55:36 -0700",             // 1
    "Jan 2 2020 10:11AM",                     // 2
    "01/02/2020",                             // 3
    "2020.01.02",                             // 4
    "13/02/2020",                             // 5
    "02.01.2020",                             // 6
    "01-02-2020",                             // 7
    "02 Jan 2006",                            // 8
    "Jan 02, 2006",                           // 9
    "10:11:12",                               // 10
    "Jan 2 2020 10:11:12:123AM",              // 11
    "01-13-2020",                             // 12
    "2020/01/02",                             // 13
    "20200102",                               // 14
    "20200102101112",                         // 15
    "02 Jan 2020 10:11:12:123",               // 16
    "10:11:12:123",                           // 17
    "10:11:12 PM",                            // 18
    "2020-01-02 10:11:12",                    // 19
    "2020-01-02 10:11",                       // 20
    "20200102 10:11:12",                      // 21
    "2020-01-02 10:11:12.5",                  // 22
    "2020-01-02 10:11:12.50",                 // 23
    "2020-01-02 10:11:12.500",                // 24
    "2020-01-02T10:11:12.123",                // 25
    "2020.01.02 10:11:12.123",                // 26
    "2020 01 02 10:11:12",                    // 27
    "01/02/20",                               // 28
    "20.01.02",                               // 29
    "13/02/20",                               // 30
    "31.12.99",                               // 31
    "01-02-20",                               // 32
    "02 Jan 06",                              // 33
    "Jan 02, 06",                             // 34
    "01-13-20",                               // 35
    "99/12/31",                               // 36
    "200102",                                 // 37
    "199912",                                 // 38
    "2020-01",                                // 39
    "01/02/20 10:11:12 AM",                   // 40
    "2020-01-02",                             // 41
    "13/01/2020 10:11:12",                    // 42
    "01.02.2020 10.11.12",                    // 43
    "2020/01/02 10:11",                       // 44
    "13/01/2020 10:11",                       // 45
    "02-Jan-06",                              // 46
    "2020/01/02 PM 10:11:12",                 // 47
    "2020-01-02 PM 10:11:12",                 // 48
    "2020-01-02-10.11.12.123456",             // 49
    "2020-01-02 10:11:12.123456",             // 50
    "2020-01-02 10:11:12.1234567",            // 51
    "2020-01-02 10:11:12.123456789",          // 52
    "2020-01-02 10:11:12.1234567 +08:00",     // 53
    "2020-01-02 10:11:12.123456+08:00",       // 54
    "Mon, 02 Jan 2006",                       // 55
    "Mon, 02 Jan 2006 15:04:05 -0700",        // 56
    "Mon Jan 02 2006 15:04:05 GMT+0700",      // 57
    "Mon Jan 02 15:04:05 -0700 2006",         // 58
    "ISODate(\"2020-01-02T10:11:12.000Z\")",  // 59
    "2020-01-02 10:11:12+08:00",              // 60
    "2020-01-02 10:11:12Z",                   // 61
    "2020-01-02T10:11:12Z",                   // 62
    "2020-01-02T10:11:12.123Z",               // 63
    "2020-01-02T10:11:12.123456Z",            // 64
    "2020-01-02T10:11:12.123456",             // 65
    "2020-01-02T10:11:12",                    // 66
    "2020-01-02T10:11:12+08:00",              // 67
    "2020-01-02T10:11:12.123+08:00",          // 68
    "02.01.2020.",                            // 69
    "02.01.2020. 10:11:12",                   // 70
    "02.01.2020 10:11:12",                    // 71
    "2020/01/02 10:11:12",                    // 72
    "01/02/20 10:11:12",                      // 73
    "20-01-02 10:11",                         // 74
    "01/02/2020 10:11:12 PM",                 // 75
    "13/01/2020 10:11:12 PM",                 // 76
    "01/02/20 10:11 PM",                      // 77
    "13/01/2020 10.11",                       // 78
    "2020_01_02_10:11:12",                    // 79
    "2020_01_02 10:11:12",                    // 80
    "2020_01_02 10_11_12",                    // 81
    "2020:01:02",                             // 82
    "2020:01:02 10:11:12",                    // 83
    "2020:01:02 10:11:12+08:00",              // 84
    "2020-01-02 10:11:12 UTC",                // 85
    "0.25",                                   // 86
    "43831",                                  // 87
    "45000.25",                               // 88
};

}  // namespace

TEST(DateFormatDetector, EveryRowHasAValueThatLandsOnIt) {
    TDateFormatDetector detector;
    const auto& table = detector.DetectionTable();
    // The loop below indexes the samples by table row, so a row added without a sample has to stop
    // the test here.
    ASSERT_EQ(table.size(), std::size(kRowValues));
    // Sets drop duplicates, so sizes equal to the table's at the end prove that no two rows share
    // a pattern or a format name.
    QSet<QString> patterns, formats;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << kRowValues[i]);
        EXPECT_TRUE(table[i].Regex.isValid()) << table[i].Regex.errorString().toStdString();
        // DetectRow expects a prepared value and counts from 0, so the sample marked 1 must give
        // 0; Detect takes the raw text and prepares it itself.
        EXPECT_EQ(detector.DetectRow(TDateFormatDetector::PrepareValue(QString::fromUtf8(kRowValues[i]))), int(i));
        EXPECT_EQ(detector.Detect(QString::fromUtf8(kRowValues[i])), table[i].Format);
        patterns.insert(table[i].Pattern);
        formats.insert(table[i].Format);
    }
    EXPECT_EQ(patterns.size(), qsizetype(table.size()));
    EXPECT_EQ(formats.size(), qsizetype(table.size()));
}

TEST(DateFormatDetector, PatternsAreWrittenOutInFull) {
    TDateFormatDetector detector;
    const auto& t = detector.DetectionTable();
    EXPECT_EQ(
        t[0].Pattern,
        QStringLiteral(R"(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
                       R"((0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)"));
    // Without separators the parts must have a fixed width, so month and day need their leading
    // zero here, where other rows write 0?[0-9]. In 20200102 the groups take 20, 20, 01 and 02.
    EXPECT_EQ(t[13].Pattern, QStringLiteral(R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)"));
    // The two-digit fraction reads the same digits as a two-digit year, written
    // apart so that its group's text tells it from the year.
    EXPECT_TRUE(t[22].Pattern.endsWith(QStringLiteral(R"(\.(\d\d)$)")));
    EXPECT_EQ(t[22].GroupLabels.last(), QStringLiteral("F2_REG"));
    // The dots between year, month and day are not escaped, so one character of nearly any kind
    // may stand there; the prefilter test relies on this with its backslash and euro sign values.
    EXPECT_TRUE(t[25].Pattern.startsWith(QStringLiteral(R"(^(\d{4}).(1[0-2]|0?[0-9]).([1|2])")));
    // The weekday is any three word characters followed by a comma; its spelling is not checked.
    EXPECT_EQ(t[54].Pattern.left(9), QStringLiteral(R"(^\w{3},\s)"));
    // The pattern has no end anchor, so whatever follows the word is accepted. It has no groups
    // either, so its label list must be empty in the loop below.
    EXPECT_EQ(t[58].Pattern, QStringLiteral("^ISODATE"));
    // Labels belong to capture groups by position. One missing or extra label would shift the
    // meaning of the groups after it, for example taking a month for a day.
    for (const TDetectionRow& row : t)
        EXPECT_EQ(row.GroupLabels.size(), row.Regex.captureCount()) << row.Format.toStdString();
}

TEST(DateFormatDetector, OrderPreparationAndMisses) {
    struct Case {
        const char* value;
        const char* format;
    };
    // Several values fit more than one row, and table order decides. 01/02/2020 is month first
    // because row 3 precedes row 5, yet 01-02-2020 is day first because row 7 precedes row 12.
    // 20201301 misses since 13 is no month. Quotes are stripped even when single ones sit inside
    // double ones, letter case does not matter, and text left over after a full date and time
    // defeats the match.
    const Case cases[] = {
        {"2020-01-02T10:11:12.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
        {"2020-01-02t10:11:12", "yyyy-mm-ddThh24:mi:ss"},
        {"01/02/2020", "mm/dd/yyyy"},
        {"01-02-2020", "dd-mm-yyyy"},
        {"20201301", "Cannot Detect"},
        {"654321.5", "Cannot Detect"},
        {"02 jan 2006", "dd mon yyyy"},
        {"  \"2020-01-02\"\t", "yyyy-mm-dd"},
        {"'2020-01-02'", "yyyy-mm-dd"},
        {"\"'2020-01-02'\"", "yyyy-mm-dd"},
        {"isodate(\"2020-01-02\")", "ISODate"},
        {"", "Cannot Detect"},
        {"abc", "Cannot Detect"},
        {"2020-01-02 10:11:12 abc", "Cannot Detect"},
    };
    TDateFormatDetector detector;
    for (const Case& c : cases)
        EXPECT_EQ(detector.Detect(QString::fromUtf8(c.value)), QString::fromUtf8(c.format)) << c.value;
}

// The character-kind prefilter only skips rows that cannot match: the result
// equals a plain scan of every pattern.
TEST(DateFormatDetector, PrefilterAgreesWithAFullScan) {
    TDateFormatDetector detector;
    QStringList values;
    for (const char* v : kRowValues) {
        const QString s = QString::fromUtf8(v);
        // Each variant changes the kind of some characters while keeping the shape of the value:
        // tabs or no-break spaces for blanks, bars for dashes, and a stray letter at the end. A
        // prefilter that judges by character kind would go wrong on such values first.
        values << s << QString(s).replace(QLatin1Char(' '), QLatin1Char('\t')) << s + QStringLiteral("x")
               << QString(s).replace(QLatin1Char('-'), QLatin1Char('|'))
               << QString(s).replace(QLatin1Char(' '), QChar(0xA0));
    }
    // These sit on the loose edges of the expressions. Inside brackets a bar is an ordinary
    // character, so [1|2][0-9] takes "|5" as a day, and the ISODATE row accepts any tail. The
    // expected row is computed below, so none of these needs a hand-written answer.
    values << QStringLiteral("|5/01/2020") << QStringLiteral("2020.01\\02 10:11:12.123")
           << QStringLiteral("2020€01€02 10:11:12.123") << QStringLiteral("Jan\u00A02 2020 10:11AM")
           << QStringLiteral("10:11:12 P\u00A0M") << QStringLiteral("ISODATE-whatever")
           << QStringLiteral("２０２０-01-02") << QStringLiteral("Mon_ 02 Jan 2006") << QStringLiteral("0.")
           << QStringLiteral("12345.");
    for (const QString& v : values) {
        const QString prepared = TDateFormatDetector::PrepareValue(v);
        int expected = -1;
        const auto& table = detector.DetectionTable();
        // The condition on expected ends the scan at the first hit, which is the rule DetectRow
        // has to reproduce; -1 stands for no row on both sides.
        for (size_t i = 0; i < table.size() && expected < 0; ++i) {
            if (table[i].Regex.match(prepared).hasMatch())
                expected = int(i);
        }
        EXPECT_EQ(detector.DetectRow(prepared), expected) << v.toStdString();
    }
}

// Long values are judged without a copy where no row can match; the result
// equals a plain scan of every pattern over the prepared value, for values
// that match through long words and blanks, that start like the one
// unanchored row, and that are quoted.
TEST(DateFormatDetector, LongValuesAgreeWithAFullScan) {
    TDateFormatDetector detector;
    const QString word(5000, QLatin1Char('m'));
    const QString blanks(5000, QLatin1Char(' '));
    // Twelve characters repeated 600 times give 7200, with letters, digits, blanks and dashes
    // mixed so that no single kind of character rules a row out.
    const QString mixed = QStringLiteral("ab 12 cd-34 ").repeated(600);
    const QList<QString> values = {
        QStringLiteral("02 ") + word + QStringLiteral(" 2006"),          // one long month name
        QStringLiteral("02") + blanks + QStringLiteral("Jan 2006"),      // long blanks
        QStringLiteral("0.") + QString(6000, QLatin1Char('7')),          // long fraction
        QStringLiteral("isodate ") + mixed,                              // the unanchored row
        QStringLiteral("\"'IsoDate") + mixed + QStringLiteral("'\""),    // twice quoted
        QStringLiteral("\"\"\"ISODATE") + mixed + QStringLiteral("\""),  // a doubled quote left
        QStringLiteral("  ") + mixed + QStringLiteral("  "),             // no row
        QStringLiteral("\"") + mixed + QStringLiteral("2020-01-02\""),   // no row
        mixed + QStringLiteral("\n"),
        QStringLiteral("ISO") + mixed,
    };
    const auto& table = detector.DetectionTable();
    for (const QString& v : values) {
        // Guards the list itself: a value cut below 4096 characters would no longer be the long
        // input this test is about.
        ASSERT_GE(v.size(), 4096);
        const QString prepared = TDateFormatDetector::PrepareValue(v);
        int expected = -1;
        for (size_t i = 0; i < table.size() && expected < 0; ++i)
            if (table[i].Regex.match(prepared).hasMatch())
                expected = int(i);
        // Detect is compared here, not DetectRow, because it receives the raw value and has to
        // deal with blanks and quotes on its own; a miss must therefore be turned into the text it
        // returns.
        const QString format = expected < 0 ? TDateFormatDetector::CannotDetect() : table[size_t(expected)].Format;
        EXPECT_EQ(detector.Detect(v), format) << v.left(40).toStdString();
    }
    // Fixed answers on top of the comparison, so that two equally wrong results cannot pass. The
    // first shows that detection takes any word as a month, here 5000 letters; whether it names a
    // month is settled when the value is parsed.
    EXPECT_EQ(detector.Detect(values[0]), QStringLiteral("dd mon yyyy"));
    EXPECT_EQ(detector.Detect(values[3]), QStringLiteral("ISODate"));
    EXPECT_EQ(detector.Detect(values[4]), QStringLiteral("ISODate"));
    EXPECT_EQ(detector.Detect(values[6]), TDateFormatDetector::CannotDetect());
}

// Detection scans each row instead of matching its expression; the scanner
// answers as the expression does, row by row, on every row's value, on each
// of them with one character swapped for each of a set of digits and
// separators, and on random edits of them (blanks, line breaks, letters of
// either case, non-ASCII letters and blanks, surrogate pairs and lone halves).
TEST(DateFormatDetector, ScannerAgreesWithTheExpressionOnEveryRow) {
    TDateFormatDetector detector;
    const auto& table = detector.DetectionTable();
    // A row with an empty Scan would make the comparison below say nothing about a scanner, so
    // this is checked first.
    for (const TDetectionRow& row : table)
        EXPECT_FALSE(row.Scan.empty()) << "not scanned: " << row.Format.toStdString();
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString swaps = QStringLiteral("0123456789|+-:.,_/ TZ");
    // Characters are drawn from this string one QChar at a time. The pair at its end takes two of
    // them, so a draw can yield half of it, which is how lone surrogates get into the values.
    const QString alphabet = QStringLiteral("0123456789 \t\n\r\x0B/-.:,_+|\\TZAMPGUCISODamp\"'") + QChar(0xE9) +
                             QChar(0xA0) + QChar(0x85) + pair;
    // The fixed seed makes a failure repeatable. The raw generator output is reduced with %,
    // because the standard library's distributions may give different sequences on different
    // platforms.
    std::mt19937 random(20240102);
    QStringList values;
    for (const char* v : kRowValues) {
        const QString base = TDateFormatDetector::PrepareValue(QString::fromUtf8(v));
        // In these expressions $ also matches before one final line feed. The value with "\n" must
        // therefore still match its row, while two line feeds or a carriage return must defeat an
        // anchored pattern. The last variant lacks its final character.
        values << base << base + u'\n' << base + QStringLiteral("\n\n") << base + u'\r' << base.left(base.size() - 1);
        // Tries each position with each of the swap characters, leaving out the swap that would
        // only repeat the base value.
        for (qsizetype at = 0; at < base.size(); ++at)
            for (QChar c : swaps)
                if (base[at] != c)
                    values << QString(base).replace(at, 1, c);
        for (int k = 0; k < 40; ++k) {
            QString edited = base;
            // Counts down to 0 inclusive, so a draw of 0, 1 or 2 gives one, two or three edits.
            for (int e = int(random() % 3); e >= 0; --e) {
                // The added 1 lets an insertion land at the end, and keeps the divisor above zero
                // once earlier edits have emptied the string.
                const qsizetype at = qsizetype(random() % size_t(edited.size() + 1));
                // One draw in eight uses the whole pair in place of a single character, so intact
                // pairs turn up as well as halves.
                const QString what =
                    random() % 8 ? QString(alphabet[qsizetype(random() % size_t(alphabet.size()))]) : pair;
                switch (random() % 3) {
                case 0: edited.replace(at, 1, what); break;
                case 1: edited.insert(at, what); break;
                default: edited.remove(at, 1); break;
                }
            }
            values << edited;
        }
    }
    // Hand-picked edges: empty text, a prefix one letter short, offsets at their limits and very
    // long runs. The value ending in "+25" matters because 25 is no hour, yet the first row's
    // expression steps back and reads hour 2 and minute 5, so the scanner must step back too.
    values << QString() << QStringLiteral("\n") << QStringLiteral("ISODATE") << QStringLiteral("ISODAT")
           << QStringLiteral("ISODATE") + QChar(0xDC00) << QStringLiteral("0.") << QStringLiteral("123456")
           << QStringLiteral("2020-01-02 10:11:12.123456+24:59") << QStringLiteral("2020-01-02 10:11:12.123456|7")
           << QStringLiteral("2020-01-02 10:11:12.1234567 -0") << QStringLiteral("2020-01-02 10:11:12.1234567 +1:")
           << QStringLiteral("10/") + pair + QStringLiteral("/2000:13:55:36 +25")
           << QStringLiteral("0.") + QString(300, QLatin1Char('7'))
           << QStringLiteral("2020 ") + QString(300, QLatin1Char(' ')) + QStringLiteral("01 02 10:11:12");
    qsizetype matched = 0;
    for (const QString& v : values) {
        // Rows are compared one by one and not by first match, so a wrong answer in a late row is
        // not hidden by an earlier row that takes the value.
        for (const TDetectionRow& row : table) {
            const bool expected = row.Regex.match(v).hasMatch();
            matched += expected;
            if (row.Matches(v) != expected)
                ADD_FAILURE() << row.Format.toStdString() << " on \"" << v.toStdString() << "\": expected " << expected;
        }
    }
    // Without enough real matches the agreement would be mostly about values that both sides
    // reject.
    EXPECT_GT(matched, values.size() / 4);  // many variants still match a row
}

// The table's expressions are compiled on first use, shared by every
// detector: detectors on several threads that all start at once (this suite
// runs in a process of its own, so nothing is compiled before) find each value
// on its row, each thread going through the values from another place.
TEST(DateFormatDetectorThreads, FirstUseOnManyThreadsAgreesWithTheTable) {
    constexpr int kThreads = 8;
    const int count = int(std::size(kRowValues));
    // -3 is neither a row index nor the -1 of a miss, so a slot that was not written stands out.
    // The vectors get their full size before the threads start, and each thread writes to its own
    // one, so no lock is needed.
    std::vector<std::vector<int>> found(kThreads, std::vector<int>(size_t(count), -3));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, count, &found] {
            // Made inside the thread, so that construction overlaps between threads as well as
            // detection.
            const TDateFormatDetector detector;
            for (int k = 0; k < count; ++k) {
                // Spreads the starting points: with 88 values and 8 threads, thread 1 starts at
                // index 11 and thread 7 at 77. The remainder wraps around, so each thread still
                // visits all the values once.
                const int i = (k + t * count / kThreads) % count;
                found[size_t(t)][size_t(i)] =
                    detector.DetectRow(TDateFormatDetector::PrepareValue(QString::fromUtf8(kRowValues[i])));
            }
        });
    // The results may be read only after the joins, which make the threads' writes visible here.
    for (std::thread& thread : threads)
        thread.join();
    // Sample i belongs to row i, so the expected result is simply 0, 1, 2 and so on.
    std::vector<int> rows(std::size(kRowValues));
    for (int i = 0; i < count; ++i)
        rows[size_t(i)] = i;
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(found[size_t(t)], rows) << "thread " << t;
}
