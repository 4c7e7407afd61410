// What a text conversion writes stays the same byte for byte: the output, the
// bad-row file and the log (counts and messages) of each case below are
// compared with the files kept in tests/data/conversion/expected.
//
// Setting QUORLANE_WRITE_EXPECTED=1 writes those files from the current binary
// instead (only after a reviewed change of what a conversion writes).
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;

namespace {

// Name is also the stem of the expected files (Name.out, Name.bad and Name.log), so it must be
// unique. Keys holds only the settings that differ from those of CsvSessionKeys.
struct Case {
    const char* Name;
    const char* Source;  // below tests/data, or "generated" or "mixed"
    QList<QPair<QString, QString>> Keys;
};

// Rows with quotes, delimiters, line breaks, non-ASCII text, empty and
// over-long records, spread over 700 lines.
QByteArray GeneratedSource() {
    QByteArray text = "Id,Name,Amount,Note\r\n";
    // Names that contain quotes or commas are already written in CSV form, since they are pasted
    // into the line as they stand.
    const char* const names[] = {
        "Ann", "\"Bob \"\"B\"\"\"", "\"Cy, C\"", "Z\xC3\xB6\xC3\xAB", "\"\xE6\x9D\xB1\xE4\xBA\xAC\"", ""};
    for (int i = 1; i <= 700; ++i) {
        // Row 1, for example, becomes 1,"Bob ""B""",37.1,n1: the name at index 1, 37 for the
        // amount, the digit 1 after the point, and the note from the last branch below.
        QByteArray line = QByteArray::number(i) + ',' + names[i % 6] + ',' + QByteArray::number(i * 37 % 1000) + '.' +
                          QByteArray::number(i % 10);
        // The first matching branch wins, but up to 700 no row number is a multiple of two of
        // these divisors. Changing a divisor or the row count changes the bytes, and so the
        // expected files of the generated cases.
        if (i % 97 == 0)
            line += ",note,extra";  // over-long
        else if (i % 89 == 0)
            line += ",\"two\r\nlines\"";
        else if (i % 53 == 0)
            line = QByteArray();  // an empty line
        else if (i % 41 == 0)
            line += ',';
        else
            line += ",n" + QByteArray::number(i % 7);
        // An emptied line still gets its line break, so rows 53, 106 and so on are empty records
        // in the file.
        text += line + "\r\n";
    }
    return text;
}

// Values a byte-level route could get wrong: a line that is not UTF-8, U+FEFF
// and NUL inside values, blanks and control characters around values, tabs,
// semicolons and apostrophes inside values, a quoted line break, short, empty
// and over-long records, a quote that never closes.
QByteArray MixedSource() {
    // An array and not a pointer, because the text holds a NUL in record 5 and its length must
    // come from sizeof. An escape ends at the first character that cannot belong to it: a digit
    // right after \0, or a hex digit right after \xE9, would be taken into the escape.
    static const char text[] =
        "Id,Name,Note\r\n"
        "1,Zo\xC3\xAB,plain\r\n"
        "2,\"Bob \"\"B\"\"\",\"a,b\"\r\n"
        "3,caf\xE9,not UTF-8\r\n"
        "4,\xEF\xBB\xBFmid,feff inside\r\n"
        "5,a\0z,nul\r\n"
        "6, \x01 padded ,\t tab first\r\n"
        "7,\xF0\x9F\x98\x80,emoji\r\n"
        "8,x\ty,tab inside\r\n"
        "9,\"quoted;semi\",'apos'\r\n"
        "10,\"two\r\nlines\",n\r\n"
        "11,,\r\n"
        "12\r\n"
        "13,a,b,c\r\n"
        "\r\n"
        "14,\"q\"x,\"r\" \"s\"\r\n"
        "15,1.5,-2\r\n"
        "16,\"unclosed\r\n";
    // The length is given explicitly, less the terminating NUL; built from the pointer alone, the
    // array would end at the NUL in record 5.
    return QByteArray(text, sizeof text - 1);
}

// Gives a braced list of keys its type, so that the table below can pass it as one member of a
// Case.
QList<QPair<QString, QString>> With(std::initializer_list<QPair<QString, QString>> keys) { return keys; }

const QList<Case>& Cases() {
    // Built on the first call and shared by both tests. Many cases convert the same source under
    // different keys, so a difference in just one of them points to its setting. A new case needs
    // its expected files too, or Compare reports its output as new.
    static const QList<Case> cases = {
        {"csv_to_csv", "text/people_utf8.csv", {}},
        {"csv_to_tsv", "text/people_utf8.csv",
         With({{"DestType", "Tsv"}, {"DestDelimiter", "TAB"}, {"DestQuotedBy", "None"}})},
        {"numbers_unquoted_trailing", "text/people_utf8.csv",
         With({{"DestQuotedNumber", "0"}, {"DestTrailing", "-1"}, {"DestDelimiter", ";"}})},
        {"bom_source_to_utf16", "text/people_utf8_bom.csv", With({{"Encoding", "Unicode"}})},
        {"utf16le_source", "text/people_utf16le_bom.csv", With({{"SourceEncodingName", "Auto Detect"}})},
        {"utf16be_source_to_bom", "text/people_utf16be_bom.csv",
         With({{"SourceEncodingName", "Auto Detect"}, {"Encoding", "UTF-8 + BOM"}})},
        {"ansi_source", "text/people_ansi.csv", With({{"SourceEncodingName", "Ansi"}})},
        {"multiline_records", "text/quoted_multiline.csv", With({{"SourceMultiLine", "-1"}})},
        {"multiline_kept_breaks", "text/quoted_multiline.csv",
         With({{"SourceMultiLine", "-1"}, {"DestReplaceCRLF", "0"}})},
        {"line_breaks_in_single_line_mode", "text/quoted_multiline.csv", {}},
        {"unclosed_quote", "text/unclosed_quote.csv", {}},
        {"ragged_records", "text/ragged_records.csv", {}},
        {"no_header", "text/no_header.csv", With({{"SourceHeader", "0"}})},
        {"start_row", "text/title_lines_utf8_bom_lf.csv", With({{"TxtStartRow", "3"}})},
        {"tab_source", "text/tab_delimited.tsv", With({{"SourceDelimiter", "TAB"}})},
        {"semicolon_source", "text/semicolon_delimited.csv", With({{"SourceDelimiter", ";"}})},
        {"web_log", "text/access.log",
         With({{"SourceDelimiter", " "}, {"SourceHeader", "0"}, {"DestType", "Tsv"}, {"DestDelimiter", "TAB"}})},
        {"errors", "conversion/errors.csv", {}},
        {"errors_unquoted_dest", "conversion/errors.csv",
         With({{"DestType", "Tsv"}, {"DestDelimiter", "TAB"}, {"DestQuotedBy", "None"}, {"DestReplaceCRLF", "0"}})},
        {"errors_limit", "conversion/errors.csv", With({{"ErrorsToAllow", "2"}})},
        {"errors_multiline", "conversion/errors.csv", With({{"SourceMultiLine", "-1"}})},
        {"errors_row_window", "conversion/errors.csv",
         With({{"LoadRowsType", "Part"}, {"SkipRows", "2"}, {"LoadRows", "6"}})},
        {"generated", "generated", {}},
        {"generated_limit", "generated", With({{"ErrorsToAllow", "5"}})},
        {"mixed", "mixed", {}},
        {"mixed_multiline", "mixed", With({{"SourceMultiLine", "-1"}})},
        {"mixed_tsv_unquoted", "mixed",
         With({{"DestType", "Tsv"}, {"DestDelimiter", "TAB"}, {"DestQuotedBy", "None"}, {"DestReplaceCRLF", "0"}})},
        {"mixed_semicolon_apostrophe", "mixed", With({{"DestDelimiter", ";"}, {"DestQuotedBy", "'"}})},
        {"mixed_numbers_unquoted_trailing", "mixed",
         With({{"DestQuotedNumber", "0"}, {"DestTrailing", "-1"}, {"Encoding", "UTF-8 + BOM"}})},
        {"mixed_to_ansi", "mixed", With({{"Encoding", "ANSI"}})},
        {"bom_source_to_utf8", "text/people_utf8_bom.csv", {}},
        {"generated_row_window_tsv", "generated",
         With({{"LoadRowsType", "Part"},
               {"SkipRows", "100"},
               {"LoadRows", "450"},
               {"DestType", "Tsv"},
               {"DestDelimiter", "TAB"},
               {"DestQuotedBy", "None"},
               {"Encoding", "UTF-8 + BOM"}})},
    };
    return cases;
}

// The log without what differs from run to run: the folder of the run, times
// of day, dates, durations and speeds.
QByteArray StableLog(QByteArray log, const QString& dir) {
    QString text = QString::fromUtf8(log);
    // The resolved path goes first: it can contain the plain one, as when a link puts a folder in
    // front of it, and replacing the plain path first would leave that front part in the log.
    text.replace(QDir(dir).canonicalPath(), QStringLiteral("<dir>"));
    text.replace(dir, QStringLiteral("<dir>"));
    static const QRegularExpression dateTime(QStringLiteral("\\d{4}-\\d\\d-\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d([.:]\\d+)?"));
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d([.:]\\d+)?"));
    // The unit must end at a word boundary, so "0.25 s" is replaced while "3 records" stays: the s
    // of a count is not a unit, and the counts are part of what is compared.
    static const QRegularExpression seconds(QStringLiteral("\\d+(\\.\\d+)? ?(ms|s|seconds|sec|records/s)\\b"));
    // Full dates with times come before bare times; the other way round, the time would be taken
    // out of the middle and the date left behind.
    text.replace(dateTime, QStringLiteral("<time>"));
    text.replace(time, QStringLiteral("<time>"));
    text.replace(seconds, QStringLiteral("<duration>"));
    return text.toUtf8();
}

QString ExpectedPath(const QString& name) {
    return testsupport::DataPath(QStringLiteral("conversion/expected/") + name);
}

// A null array means that the run wrote no such file, which is itself compared: a bad-row file
// that appears or vanishes is a failure, just as changed bytes are.
void Compare(const QString& name, const QByteArray& actual) {
    if (qEnvironmentVariableIsSet("QUORLANE_WRITE_EXPECTED")) {
        // When a case no longer writes a file, its old expected file is removed, or the next
        // comparing run would call it missing.
        if (actual.isNull())
            QFile::remove(ExpectedPath(name));
        else
            testsupport::WriteBytes(ExpectedPath(name), actual);
        return;
    }
    // If just one of the two exists, the message says which way: an expected file without output
    // is missing, output without an expected file is new.
    const bool expectedExists = QFile::exists(ExpectedPath(name));
    EXPECT_EQ(expectedExists, !actual.isNull()) << name.toStdString() << (expectedExists ? " is missing" : " is new");
    if (expectedExists && !actual.isNull()) {
        EXPECT_EQ(actual, testsupport::ReadBytes(ExpectedPath(name))) << name.toStdString();
    }
}

// The default-constructed array is null, which Compare tests with isNull; isEmpty would not tell a
// missing file from an empty one.
QByteArray BytesOrNull(const QString& path) {
    return QFile::exists(path) ? testsupport::ReadBytes(path) : QByteArray();
}

void RunCases() {
    for (const Case& c : Cases()) {
        const QString name = QLatin1String(c.Name);
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const QString sourceName = QLatin1String(c.Source);
        // These two names stand for sources built in memory; other names are paths below
        // tests/data.
        const bool made = sourceName == QLatin1String("generated") || sourceName == QLatin1String("mixed");
        // The copy keeps the extension of its original, so text/access.log is converted as in.log.
        const QString ext = made ? QStringLiteral(".csv") : sourceName.mid(sourceName.lastIndexOf(u'.'));
        const QString source = dir.File(QStringLiteral("in") + ext);
        testsupport::WriteBytes(source, sourceName == QLatin1String("generated") ? GeneratedSource()
                                        : sourceName == QLatin1String("mixed")
                                            ? MixedSource()
                                            : testsupport::ReadBytes(testsupport::DataPath(sourceName)));
        const QString dest = dir.File(QStringLiteral("out.txt"));
        const QString log = dir.File(QStringLiteral("run.log"));
        // The defaults go in first and the keys of the case after them, so that the case has the
        // last word.
        auto keys = CsvSessionKeys(source, dest);
        for (const auto& kv : c.Keys)
            Set(keys, kv.first, kv.second);
        WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
        const auto r = Quorlane(
            {QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")), QStringLiteral("logfile=") + log});

        // The extension is left open in the pattern because it is not the same for every source
        // name here. Without a match, value(0) gives an empty string, which becomes the null array
        // below.
        const QString bad = QDir(dir.Path()).entryList({QStringLiteral("in_bad.*")}).value(0);
        Compare(name + QStringLiteral(".out"), BytesOrNull(dest));
        Compare(name + QStringLiteral(".bad"), bad.isEmpty() ? QByteArray() : BytesOrNull(dir.File(bad)));
        // The exit status is put in front of the log, so it is compared as well, also for cases
        // that are expected to fail. It also keeps this array from ever being null, so each case
        // has a .log file.
        Compare(name + QStringLiteral(".log"),
                "exit " + QByteArray::number(r.ExitCode) + "\n" + StableLog(BytesOrNull(log), dir.Path()));
    }
}

}  // namespace

TEST(ConversionBytes, OutputBadRowsCountsAndLogStayTheSame) { RunCases(); }

// Records split ahead on other threads, in blocks whose edges fall inside
// quotes, characters and CR LF, and on the bad rows: the same bytes again.
TEST(ConversionBytes, SameBytesWhenRecordsAreReadAhead) {
    for (const char* setting : {"1:7:3", "1:300:2"}) {
        SCOPED_TRACE(setting);
        // The setting reaches the program through the environment of the test process, so it is
        // removed after the cases; left in place, it would also apply to tests that run later in
        // this process.
        qputenv("QUORLANE_TEXT_READ_AHEAD", setting);
        RunCases();
        qunsetenv("QUORLANE_TEXT_READ_AHEAD");
    }
}
