// The conversion loop over an in-memory reader and a recording writer, with
// the real bad-row file.
#include <gtest/gtest.h>

#include <QFile>

#include "framework/core/UConvertStatus.h"
#include "common/src/base/UException.h"
#include "framework/engine/UBadFileCreator.h"
#include "framework/app/UConvertItem.h"
#include "framework/engine/UDBExportSettings.h"
#include "framework/engine/UDataWriter.h"
#include "framework/app/UGridDataConverter.h"
#include "support/FakeDataReader.h"
#include "support/TestSupport.h"

using testsupport::FakeDataReader;

namespace {

// Keeps every record written; fails SetValue for a value equal to FailValue,
// Write for a record holding FailWriteValue, and AfterWork when asked.
class RecordingWriter : public TDataWriter {
    QUORLANE_CLASS(RecordingWriter)
public:
    explicit RecordingWriter(int columns) : Columns(FakeDataReader::MakeColumns(columns)) {}
    QStringList GetColumnNames() const override { return Columns; }
    void BeforeWork() override { Started = true; }
    // Throws before Ended is set, so Ended means that the writer finished without an error.
    void AfterWork() override {
        if (FailAfterWork)
            throw Exception(QStringLiteral("disk full"));
        Ended = true;
    }
    void BeginRow() override { Row.clear(); }
    void SetValue(int i, const QString& v) override {
        if (v == FailValue)
            throw Exception(QStringLiteral("refused ") + v);
        // Pads the row up to column i, so values may come in any order or with gaps: setting
        // column 2 of an empty row gives three cells, the first two empty.
        while (Row.size() <= i)
            Row << QString();
        Row[i] = v;
    }
    void Write() override {
        // Compares whole cells, not parts of them: "bad" matches a cell "bad" but not "badly".
        if (Row.contains(FailWriteValue))
            throw Exception(QStringLiteral("no room for ") + FailWriteValue);
        Rows << Row.join(QLatin1Char('|'));
    }

    QStringList Columns;
    QStringList Row;
    QStringList Rows;
    // The leading control character keeps this from equalling a value in these tests, so nothing
    // is refused until a test sets it. An empty default would refuse empty cells.
    QString FailValue = QStringLiteral("\x01never");
    QString FailWriteValue = QStringLiteral("\x01never");
    bool FailAfterWork = false;
    bool Started = false;
    bool Ended = false;
};

// A reader whose records may hold more values than it has columns.
class WideFakeReader : public FakeDataReader {
public:
    using FakeDataReader::FakeDataReader;
    // Cuts off the values beyond the column count: with two columns, the record 3, c, extra, ""
    // gives "extra" and "". A record that fits gives an empty list.
    QStringList GetExtraValues() override {
        const QStringList& row = Rows[size_t(Current())];
        return row.size() > Columns.size() ? row.mid(Columns.size()) : QStringList();
    }
};

// A reader whose Next fails on one record, after making it current.
class FailingNextReader : public WideFakeReader {
public:
    using WideFakeReader::WideFakeReader;
    void Next() override {
        // Advancing first makes the failing record the current one, so the bad-row file can still
        // take its values. Throwing before this call would leave the previous record current.
        WideFakeReader::Next();
        if (Current() == FailAt)
            throw Exception(QStringLiteral("cannot decode the record"));
    }
    // Index of the failing record, counted from 0; -1 stands for no failure.
    int FailAt = -1;
};

// An item that hands out the given reader and writer instead of preparing options.
class TestItem : public TConvertItem {
public:
    // Stores plain pointers. In LoopRun both objects are members declared before the item, so they
    // outlive it.
    TestItem(TDataReader* reader, TDataWriter* writer, int errorsToAllow)
        : Reader(reader), Writer(writer), ErrorsToAllow(errorsToAllow) {}
    void Prepare() override {
        FDataReader = Reader;
        FDataWriter = Writer;
    }
    void DoAfterDataReaderOpen() override { BadFileCreator()->Prepare(FDataReader); }
    // 0 means no limit; with a limit of n the loop stops taking records at error n + 1.
    int GetErrorsToAllow() const override { return ErrorsToAllow; }
    // Both this and EndsWriterWork are true, so the single item of a run calls BeforeWork and
    // AfterWork on the writer.
    bool StartsWriterWork() const override { return true; }
    bool EndsWriterWork() const override { return true; }

    TDataReader* Reader;
    TDataWriter* Writer;
    int ErrorsToAllow;
};

// Gives the lines of the bad-row file without the byte order mark. The final line break leaves an
// empty last piece, which is dropped: "a\r\nb\r\n" gives two lines, not three. A missing file
// gives an empty list, so a test that cares about the difference checks for the file itself.
QStringList BadLines(const QString& path) {
    if (!QFile::exists(path))
        return {};
    QString text = QString::fromUtf8(testsupport::ReadBytes(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Holds everything one run needs. Members are built in the order declared and destroyed in
// reverse, so the item gets addresses of a reader and writer that already exist, the converter
// goes first and the temporary folder last. Keep that order when adding members.
struct LoopRun {
    explicit LoopRun(std::vector<QStringList> rows, int columns = 2, int errorsToAllow = 0)
        : Reader(FakeDataReader::MakeColumns(columns), std::move(rows)), Writer(columns),
          Item(&Reader, &Writer, errorsToAllow) {
        Reader.BadFileName = Dir.File(QStringLiteral("src_bad.txt"));
        Converter.SetConvertItem(&Item);
    }
    testsupport::TempDir Dir;
    FailingNextReader Reader;
    RecordingWriter Writer;
    TestItem Item;
    TGridDataConverter Converter;
};

}  // namespace

TEST(ConversionLoop, CopiesEveryRecordAndCountsThem) {
    LoopRun run(FakeDataReader::MakeRows(3, 2));
    EXPECT_TRUE(run.Converter.Execute());
    EXPECT_EQ(run.Writer.Rows, (QStringList{"r0c0|r0c1", "r1c0|r1c1", "r2c0|r2c1"}));
    EXPECT_EQ(run.Converter.Status()->Converted, 3);
    EXPECT_EQ(run.Converter.Status()->Errors, 0);
    EXPECT_TRUE(run.Writer.Ended);
    EXPECT_FALSE(run.Reader.IsOpen);
    // The bad-row file was prepared when the reader opened, yet without a rejected record none is
    // left on disk.
    EXPECT_FALSE(QFile::exists(run.Reader.BadFileName));
}

TEST(ConversionLoop, ErrorLimitStopsTakingAndKeepsTheRestInTheBadFile) {
    // Every record fails; limit 1: after the second failure the loop stops, and
    // the third record is copied unconverted, so no record is lost.
    LoopRun run({{"a", "x"}, {"b", "x"}, {"c", "x"}}, 2, 1);
    run.Writer.FailValue = QStringLiteral("x");
    run.Converter.Execute();
    // The record copied after the limit is not counted as an error: 2 errors and 1 row after the
    // limit make up the 3 lines of the bad-row file.
    EXPECT_EQ(run.Converter.Status()->Errors, 2);
    EXPECT_EQ(run.Converter.Status()->LimitText, QStringLiteral("Maxinum error count (1) exceeded. "));
    EXPECT_EQ(run.Writer.Rows.size(), 0);
    EXPECT_EQ(run.Converter.RowsAfterLimit(), 1);
    EXPECT_EQ(BadLines(run.Reader.BadFileName), (QStringList{"\"a\",\"x\"", "\"b\",\"x\"", "\"c\",\"x\""}));
}

TEST(ConversionLoop, NoLimitWithZeroErrorsToAllow) {
    std::vector<QStringList> rows;
    // Odd numbers get the refused value, so 30 of the 60 records fail and 30 are written.
    for (int i = 0; i < 60; ++i)
        rows.push_back({QString::number(i), i % 2 ? QStringLiteral("x") : QStringLiteral("ok")});
    LoopRun run(rows, 2, 0);
    run.Writer.FailValue = QStringLiteral("x");
    run.Converter.Execute();
    EXPECT_EQ(run.Converter.Status()->Errors, 30);
    EXPECT_EQ(run.Writer.Rows.size(), 30);
    EXPECT_EQ(BadLines(run.Reader.BadFileName).size(), 30);
    EXPECT_TRUE(run.Converter.Status()->LimitText.isEmpty());
}

TEST(ConversionLoop, OverlongRecordIsRejectedWholeUnlessItsExtraValuesAreEmpty) {
    // Record 2 has two empty extra values and is written without them. Record 3 has one that is
    // not empty, so the whole record goes to the bad-row file, its trailing empty value included.
    LoopRun run({{"1", "a"}, {"2", "b", "", ""}, {"3", "c", "extra", ""}, {"4", "d"}});
    run.Converter.Execute();
    EXPECT_EQ(run.Writer.Rows, (QStringList{"1|a", "2|b", "4|d"}));
    EXPECT_EQ(run.Converter.Status()->Errors, 1);
    EXPECT_EQ(run.Converter.Status()->Converted, 3);
    EXPECT_EQ(BadLines(run.Reader.BadFileName), (QStringList{"\"3\",\"c\",\"extra\",\"\""}));
}

// A value the writer refuses, and a record it cannot write, send the record
// to the bad-row file; the error text names the place and the columns counted
// from 0, and the last text of the run points at the bad-row file after the
// number of records taken.
TEST(ConversionLoop, RefusedRecordsAreNamedByPlaceAndColumnFromZero) {
    struct Case {
        const char* Name;
        bool AtWrite;
        QString Error;
    } cases[] = {
        {"value refused", false, "Set Value Error, at  Row 2, Col: 1 [c1], Value: bad\r\nrefused bad"},
        {"record not written", true,
         "Write Data Error, at:  Row 2\r\nCol: 0  Value: 2  Length: 1\r\nCol: 1  Value: bad  Length: 3\r\n\r\n"
         "no room for bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows in the error text count from 1 and columns from 0, so "bad", in the second record
        // and second column, is reported as Row 2, Col 1.
        LoopRun run({{"1", "a"}, {"2", "bad"}, {"3", "c"}});
        QStringList errors;
        // Called twice in each case: once for the refused record and once at the end with the
        // pointer to the bad-row file.
        run.Converter.Status()->OnError = [&](TConvertStatus* s) { errors << s->ErrorText; };
        (c.AtWrite ? run.Writer.FailWriteValue : run.Writer.FailValue) = QStringLiteral("bad");
        run.Converter.Execute();
        EXPECT_EQ(run.Writer.Rows, (QStringList{"1|a", "3|c"}));
        EXPECT_EQ(BadLines(run.Reader.BadFileName), (QStringList{"\"2\",\"bad\""}));
        EXPECT_EQ(errors, (QStringList{c.Error, QStringLiteral("On record index 3, Please see the Bad File: ") +
                                                    run.Reader.BadFileName + QLatin1Char('.')}));
    }
}

// A writer that cannot finish is not counted as a row error; the exception leaves Execute, and the
// reader is closed before it does.
TEST(ConversionLoop, FailureToFinishTheWriterFailsTheItem) {
    LoopRun run(FakeDataReader::MakeRows(2, 2));
    run.Writer.FailAfterWork = true;
    EXPECT_THROW(run.Converter.Execute(), Exception);
    EXPECT_FALSE(run.Reader.IsOpen);  // finished all the same
}

TEST(ConversionLoop, EstimatedTotalNeverEndsTheLoopEarly) {
    LoopRun run(FakeDataReader::MakeRows(5, 2));
    run.Reader.Kind = FakeDataReader::TotalKind::Estimated;
    // Less than the 5 records present, so a loop that trusted the estimate would stop after 2.
    run.Reader.EstimatedTotal = 2;
    run.Converter.Execute();
    EXPECT_EQ(run.Writer.Rows.size(), 5);
}

TEST(ConversionLoop, RecordThatFailsToReadIsKeptButNeverWritten) {
    LoopRun run({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // Index 1 is the second record. It counts as one error and the loop goes on with the third,
    // giving 2 converted.
    run.Reader.FailAt = 1;
    run.Converter.Execute();
    EXPECT_EQ(run.Writer.Rows, (QStringList{"1|a", "3|c"}));  // no repeated "1|a"
    EXPECT_EQ(run.Converter.Status()->Errors, 1);
    EXPECT_EQ(run.Converter.Status()->Converted, 2);
    EXPECT_EQ(BadLines(run.Reader.BadFileName), (QStringList{"\"2\",\"b\""}));
}

TEST(ConversionLoop, EmptySourceCreatesNoOutputWhenConfiguredSo) {
    // The setting is static and so shared by the whole process; Load follows the run so that the
    // value set here does not stay in force.
    TDBExportSettings::SetNotCreateEmptyExportFile(true);
    LoopRun run({});
    run.Converter.Execute();
    TDBExportSettings::Load();
    EXPECT_FALSE(run.Writer.Started);
    EXPECT_EQ(run.Converter.Status()->Converted, 0);
    EXPECT_EQ(run.Converter.Status()->Errors, 0);
}

TEST(ConversionLoop, ProgressIsReportedInStepsAndOnceAtTheEnd) {
    // A clock that never moves: only the record count and the end report.
    SetTickClock([] { return quint32(1000); });
    for (const int records : {1, 4095, 4096, 10000}) {
        SCOPED_TRACE(records);
        LoopRun run(FakeDataReader::MakeRows(records, 2));
        QList<int> reported;
        run.Converter.Status()->OnProgress = [&](TConvertStatus* s) { reported << s->Converted; };
        EXPECT_TRUE(run.Converter.Execute());
        ASSERT_FALSE(reported.isEmpty());
        // One report for each full 4096 records and one for a remainder: 4095 gives 1, 4096 gives
        // 1 and 10000 gives 2 + 1 = 3. An exact multiple gets no second report at the end.
        EXPECT_EQ(reported.size(), records / 4096 + (records % 4096 ? 1 : 0));
        EXPECT_EQ(reported.last(), records);
        EXPECT_EQ(run.Converter.Status()->Converted, records);
    }
    // A clock that moves 10 ms per look: a report every 5 looks of 64 records.
    quint32 now = 0;
    SetTickClock([&now] { return now += 10; });
    LoopRun run(FakeDataReader::MakeRows(1000, 2));
    int reports = 0;
    run.Converter.Status()->OnProgress = [&](TConvertStatus*) { ++reports; };
    EXPECT_TRUE(run.Converter.Execute());
    // 1000 records allow 15 full steps of 64, which makes 3 timed reports, and the end adds one.
    // The range leaves room for a look at the clock more or less.
    EXPECT_GE(reports, 3);
    EXPECT_LE(reports, 5);
    // The clock outlives the test and its lambda refers to the local variable now, so it has to be
    // replaced before that variable goes out of scope.
    SetTickClock({});
}
