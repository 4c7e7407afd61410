/*
 * Tests how TTableStruct derives field types, date formats and number columns from sample rows,
 * and how it keeps settings per column. SetColumnNames comes first, because the sample readers
 * pair values with names by position and raise when a row is shorter than the names.
 * ReadSourceSampleForFieldTypes fills the field types, ReadSourceSampleForToFile the date formats
 * and number columns. Further tests cover names that hold equals signs, the saved text form, Clear
 * and the choice of date parser.
 */
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/engine/UTableStruct.h"
#include "support/LocaleCases.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// A small comma-separated sample without quoting: header, then records.
TSampleRows ReadSample(const QString& path, QStringList* header) {
    // Skipping empty parts drops the piece after the final newline. The file needs at least its
    // header line, since first() on an empty list is invalid.
    const QStringList lines =
        QString::fromUtf8(testsupport::ReadBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *header = lines.first().split(QLatin1Char(','));
    TSampleRows rows;
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << lines[i].split(QLatin1Char(','));
    return rows;
}

}  // namespace

TEST(TableStruct, FieldTypesFromASampleFile) {
    QStringList names;
    const TSampleRows rows = ReadSample(testsupport::DataPath(QStringLiteral("dates/mixed_sample.csv")), &names);
    // Fixes the default locale for the rest of the test, so that reading amounts and dates doesn't
    // depend on the machine.
    testsupport::ScopedDefaultSettings point(testsupport::LocaleSettings("C"));
    TTableStruct table;
    table.SetColumnNames(names);
    table.ReadSourceSampleForFieldTypes(rows);
    const std::pair<const char*, TFieldType> expected[] = {
        {"id", ftInteger},     {"amount", ftFloat}, {"created", ftDateTime}, {"stamp", ftTimeStamp},
        {"period", ftInteger}, {"code", ftInteger}, {"note", ftString},      {"empty", ftString},
    };
    for (const auto& [name, type] : expected)
        EXPECT_EQ(table.GetFieldType(QString::fromLatin1(name)), type) << name;

    // A long value makes a memo even in a date column.
    TSampleRows withLong = rows;
    // Column 2 is created, which came out as ftDateTime above. One value of 256 characters in one
    // row is enough to turn the whole column into ftMemo.
    withLong[1][2] = QString(256, QLatin1Char('2'));
    table.ReadSourceSampleForFieldTypes(withLong);
    EXPECT_EQ(table.GetFieldType(QStringLiteral("created")), ftMemo);

    // No sample: every column is text.
    table.ReadSourceSampleForFieldTypes({});
    // The types of the previous sample are overwritten: id was ftInteger before. Even without rows
    // there is one type for each name.
    EXPECT_EQ(table.GetFieldType(QStringLiteral("id")), ftString);
    EXPECT_EQ(table.FieldTypeCount(), names.size());
}

TEST(TableStruct, DestinationFormatsAndNumberColumns) {
    QStringList names;
    const TSampleRows rows = ReadSample(testsupport::DataPath(QStringLiteral("dates/mixed_sample.csv")), &names);
    TTableStruct table;
    table.SetColumnNames(names);
    table.ReadSourceSampleForToFile(rows);
    EXPECT_EQ(table.DateColumnNames(), QStringList({"created", "stamp"}));
    // The lookup ignores case: STAMP finds the format stored for stamp.
    EXPECT_EQ(table.GetDateFormat(QStringLiteral("STAMP")), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fff"));
    EXPECT_EQ(table.NumberColumnNames(), QStringList({"id", "amount", "period", "code"}));

    // Names repeated (without case) share a format only when each of their
    // columns has it: a text under one of them is no date, nor a number.
    TTableStruct dest;
    dest.SetColumnNames({"created", "x", "CREATED", "n", "N"});
    // By position, created gets a date but CREATED gets abc, so neither is a date column. In the
    // same way n gets 5 and N gets TRUE, so neither is a number. Only x, with 1, remains.
    dest.ReadSourceSampleForToFile({{"2020-01-02", "1", "abc", "5", "TRUE"}});
    EXPECT_TRUE(dest.DateColumnNames().isEmpty());
    EXPECT_EQ(dest.NumberColumnNames(), QStringList({"x"}));
    // Now both spellings of each name hold fitting values and get their format back. The result of
    // the earlier reading is replaced, not added to.
    dest.ReadSourceSampleForToFile({{"2020-01-02", "1", "2021-03-04", "5", "6"}});
    EXPECT_EQ(dest.GetDateFormat(QStringLiteral("CREATED")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_TRUE(dest.IsNumberColumn(QStringLiteral("n")) && dest.IsNumberColumn(QStringLiteral("N")));
    TTableStruct types;
    types.SetColumnNames({"v", "V", "w", "w"});
    // The same rule for field types: v and V hold 1 and TRUE, so both become ftString, while the
    // two w columns hold 2 and 3 and stay ftInteger.
    types.ReadSourceSampleForFieldTypes({{"1", "TRUE", "2", "3"}});
    EXPECT_EQ(types.GetFieldType(QStringLiteral("v")), ftString);
    EXPECT_EQ(types.GetFieldType(QStringLiteral("V")), ftString);
    EXPECT_EQ(types.GetFieldType(QStringLiteral("w")), ftInteger);

    // An empty sample changes nothing.
    dest.ReadSourceSampleForToFile({});
    // This differs from ReadSourceSampleForFieldTypes, which sets the columns to text when it gets
    // no rows.
    EXPECT_TRUE(dest.IsDateColumn(QStringLiteral("created")));
}

TEST(TableStruct, ColumnCountErrors) {
    TTableStruct table;
    // Five names against four values: e has index 4, but the last value has index 3, which is the
    // "4 - 1" in the message.
    table.SetColumnNames({"a", "b", "c", "d", "e"});
    const TSampleRows rows{{"1", "2", "3", "4"}};
    // A try block instead of EXPECT_THROW, because the text of the message is checked as well.
    // ADD_FAILURE catches the case where nothing is thrown.
    try {
        table.ReadSourceSampleForFieldTypes(rows);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Column Count should not > 4\r\n TTableStruct.ReadSourceSampleForFieldTypes, "
                                 "FieldName: e FieldIndex: 4 >  Source Column Count: 4 - 1"));
    }
    try {
        table.ReadSourceSampleForToFile(rows);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().contains(QStringLiteral("TTableStruct.ReadSourceSampleForToFile, FieldName: e FieldIndex: 4")));
    }
}

TEST(TableStruct, NamesWithEqualsSignsAndSavedForm) {
    TTableStruct table;
    table.SetDateFormat(QStringLiteral("a=b"), QStringLiteral("yyyy-mm-dd"));
    table.SetNullIf(QStringLiteral("x=y"), QStringLiteral("NULL"));
    EXPECT_EQ(table.GetDateFormat(QStringLiteral("A=B")), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(table.GetNullIf(QStringLiteral("x=y")), QStringLiteral("NULL"));
    // The name was kept whole: a alone, the part before the equals sign, has no format.
    EXPECT_FALSE(table.IsDateColumn(QStringLiteral("a")));
    EXPECT_EQ(table.DateFormatsText(), QStringList({"a=b=yyyy-mm-dd"}));
    EXPECT_EQ(table.NullIfsText(), QStringList({"x=y=NULL"}));

    TTableStruct loaded;
    // The line a=b=yyyy-mm-dd has to load as the name a=b and the format yyyy-mm-dd, so the name
    // ends at the second equals sign and not at the first.
    loaded.SetDateFormatsText(table.DateFormatsText());
    EXPECT_EQ(loaded.GetDateFormat(QStringLiteral("a=b")), QStringLiteral("yyyy-mm-dd"));
    loaded.SetNullIfsText({"n=N/A"});
    EXPECT_EQ(loaded.GetNullIf(QStringLiteral("N")), QStringLiteral("N/A"));

    loaded.TableName = QStringLiteral("t");
    // Set to something other than the default, so that the reset shows: Clear puts LoadMode back
    // to Replace, not to an empty string.
    loaded.LoadMode = QStringLiteral("Insert");
    loaded.Clear();
    EXPECT_EQ(loaded.LoadMode, QStringLiteral("Replace"));
    EXPECT_TRUE(loaded.TableName.isEmpty());
    EXPECT_TRUE(loaded.DateColumnNames().isEmpty());
}

TEST(TableStruct, DatabaseTypeChangesTheParser) {
    TTableStruct table;
    TDateFormatParser* generic = table.GetDateParser();
    ASSERT_NE(generic, nullptr);
    // A database type without a parser of its own falls back to TDateFormatParser, so callers
    // still get one. The parser is fetched anew after each SetDBType.
    table.SetDBType(QStringLiteral("SomeUnregisteredDB"));
    ASSERT_NE(table.GetDateParser(), nullptr);
    EXPECT_EQ(table.GetDateParser()->ClassName(), QStringLiteral("TDateFormatParser"));
    table.SetDBType(QString());
    EXPECT_EQ(table.GetDBType(), QString());
    EXPECT_NE(table.GetDateParser(), nullptr);
}
