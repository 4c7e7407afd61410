// The reader the text source options hand out shows the chosen columns: the
// stored place when it holds the chosen name, else the one column of that
// name; a source without a header is read by place. A chosen column it cannot
// find makes the reader fail, naming it.
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/engine/UDataReader.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

struct Chosen {
    QList<QStringList> Records;  // read through the options' reader
    QString Error;               // the reader could not be made
};

Chosen ReadChosen(const QString& file, bool header, const QStringList& columns, const QStringList& names) {
    TTxtSourceOptions o;
    o.AfterConstruction();
    o.FileChoice().SourceFile = file;
    o.SetFileName(file);
    o.Parse().EncodingName = QStringLiteral("UTF-8");
    o.Parse().Delimiter = u',';
    o.Parse().QuoteChar = u'"';
    o.Parse().Header = header;
    o.Columns = columns;
    o.SelectedColumnNames = names;
    Chosen result;
    try {
        o.PrepareConvert();
        TDataReader* reader = o.DataReader();
        reader->Open();
        while (reader->HasMore()) {
            reader->Next();
            QStringList values;
            for (int i = 0; i < reader->GetColumnCount(); ++i)
                values.append(reader->GetColumnValue(i));
            result.Records.append(values);
        }
        reader->Close();
    } catch (const Exception& e) {
        result.Error = e.Message();
    }
    return result;
}

}  // namespace

TEST(TxtChosenColumns, TheReaderShowsTheChosenColumnsOrFailsNamingThem) {
    struct Case {
        const char* Name;
        QByteArray Data;
        bool Header;
        QStringList Columns;  // 0-based, as the options hold them
        QStringList Names;
        QList<QStringList> Records;
        const char* Error;  // part of the message; "" when the reader is made
    };
    const Case cases[] = {
        {"no header: the place decides", "0,0,5\n1,2,3\n7,8,9\n", false, {"1"}, {"0"}, {{"0"}, {"2"}, {"8"}}, ""},
        {"no header, names that are no longer the first record", "4,4\n1,2\n", false, {"1"}, {"0"}, {{"4"}, {"2"}}, ""},
        {"a name twice: the stored place", "id,a,a\n1,x,y\n", true, {"2"}, {"a"}, {{"y"}}, ""},
        {"moved columns: by name", "qty,id,price\n5,1,9\n", true, {"0", "2"}, {"id", "qty"}, {{"1", "5"}}, ""},
        {"names without places", "qty,id,price\n5,1,9\n", true, {}, {"price", "ID"}, {{"9", "1"}}, ""},
        {"a chosen name not in the source",
         "id,price,qty\n1,9,5\n",
         true,
         {"0", "1"},
         {"id", "cost"},
         {},
         "the chosen column \"cost\" is not one of its columns"},
        {"a name twice, neither at its place",
         "x,a,a\n1,2,3\n",
         true,
         {"0"},
         {"a"},
         {},
         "the chosen column \"a\" stands 2 times in it (columns 2, 3), not at column 1 where it was chosen"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File(QStringLiteral("in.csv"));
        WriteBytes(file, c.Data);
        const Chosen got = ReadChosen(file, c.Header, c.Columns, c.Names);
        if (QLatin1String(c.Error).isEmpty()) {
            EXPECT_EQ(got.Error, QString());
            EXPECT_EQ(got.Records, c.Records);
        } else {
            EXPECT_TRUE(got.Error.contains(QLatin1String(c.Error))) << got.Error.toStdString();
            EXPECT_TRUE(got.Error.startsWith(QStringLiteral("The source \"") + file)) << got.Error.toStdString();
        }
    }
}

TEST(TxtChosenColumns, ColumnNamesCountOnlyWithAHeader) {
    TTxtSourceOptions o;
    o.AfterConstruction();
    o.Parse().Header = true;
    EXPECT_TRUE(o.UseColumnNames());
    o.Parse().Header = false;
    EXPECT_FALSE(o.UseColumnNames());
}
