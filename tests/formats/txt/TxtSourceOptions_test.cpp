/*
 * Checks the option objects of the delimited text reader: how they are saved to and loaded from a
 * session file, how they compare, and how they set up the reader that does the parsing. The
 * session tests write a small INI-like file into a temporary directory, load or save a section by
 * name, and compare bytes or fields. The later tests use fixture files on disk: the options are
 * filled in, ApplyToReader or PrepareConvert hands them to the reader, and the reader's settings
 * or the sampled rows are checked. A source holds its file in two places, the page returned by
 * FileChoice() and the name given to SetFileName, and the set type decides how the two interact.
 */
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "formats/txt/UTxtExportOptions.h"
#include "formats/txt/UTxtReader.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "support/TestSupport.h"

using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Its own namespace: the fixtures share names with the other reader tests.
namespace sourceoptionstest {

namespace {

// The session files below are seeded with a "[Convert]" line, so this name has to stay equal to
// that text or the loads would look in another section.
const QString kSection = QStringLiteral("Convert");

// AfterConstruction runs before the set type is assigned, and a caller gets an object ready for
// use. The default is one-to-one, the type for which the page's file counts as the source; tests
// for file sets pass another type.
std::unique_ptr<TTxtSourceOptions> NewSourceOptions(const QString& setType = QStringLiteral("SetType1To1")) {
    auto o = std::make_unique<TTxtSourceOptions>();
    o->AfterConstruction();
    o->SetType = setType;
    return o;
}

// Serves both as the input and as the expected result of a case. The cases fill it by position, so
// a field moved or inserted here shifts the values of each table below.
struct ParseSettings {
    QString FileName;
    QString Encoding;
    int StartRow;
    QChar Delimiter;
    QChar Quote;
    bool Header;
    bool MultiLine;
    int ColumnCount;
};

// Compares field by field instead of calling Equals, because Equals leaves the file name out and
// would not say which setting differs. The checks are EXPECT, so one mismatch does not hide the
// next.
void ExpectParse(const TTxtParseOptions& p, const ParseSettings& e) {
    EXPECT_EQ(p.FileName, e.FileName);
    EXPECT_EQ(p.EncodingName, e.Encoding);
    EXPECT_EQ(p.StartRow, e.StartRow);
    EXPECT_EQ(p.Delimiter, e.Delimiter);
    EXPECT_EQ(p.QuoteChar, e.Quote);
    EXPECT_EQ(p.Header, e.Header);
    EXPECT_EQ(p.MultiLine, e.MultiLine);
    EXPECT_EQ(p.ColumnCount, e.ColumnCount);
}

// Pins the exact bytes as well as the values: the key order, CR LF line ends, -1 for true and 0
// for false, and the words TAB and WHITESPACE for delimiters that would be invisible in the file.
// A null delimiter or quote is saved as an empty value and comes back null.
TEST(TxtParseOptions, SavesKeysInOrderAndReadsThemBack) {
    struct Case {
        const char* Name;
        ParseSettings Settings;
        QByteArray Keys;
    };
    const Case cases[] = {
        {"tab and double quote",
         {"", "UTF-8", 3, u'\t', u'"', true, false, 4},
         "SourceEncodingName=UTF-8\r\nTxtStartRow=3\r\nSourceDelimiter=TAB\r\nSourceQuotedBy=\"\r\n"
         "SourceHeader=-1\r\nSourceMultiLine=0\r\nSourceColumnCount=4\r\n"},
        {"blank and single quote",
         {"", "Unicode", 1, u' ', u'\'', false, true, 0},
         "SourceEncodingName=Unicode\r\nTxtStartRow=1\r\nSourceDelimiter=WHITESPACE\r\nSourceQuotedBy='\r\n"
         "SourceHeader=0\r\nSourceMultiLine=-1\r\nSourceColumnCount=0\r\n"},
        {"no delimiter and no quote",
         {"", "Auto Detect", 1, QChar(), QChar(), false, false, 0},
         "SourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=\r\nSourceQuotedBy=\r\n"
         "SourceHeader=0\r\nSourceMultiLine=0\r\nSourceColumnCount=0\r\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File("p.qlx");
        // Starts the file afresh for each case, since the comparison below covers the whole file
        // and the path is the same throughout.
        WriteBytes(file, "[Convert]\r\n");
        TTxtParseOptions o;
        // FileName is left unset, which is why the expected keys hold no file entry and the
        // expected name is empty.
        o.EncodingName = c.Settings.Encoding;
        o.StartRow = c.Settings.StartRow;
        o.Delimiter = c.Settings.Delimiter;
        o.QuoteChar = c.Settings.Quote;
        o.Header = c.Settings.Header;
        o.MultiLine = c.Settings.MultiLine;
        o.ColumnCount = c.Settings.ColumnCount;
        o.SaveToFile(file, kSection);
        EXPECT_EQ(ReadBytes(file), "[Convert]\r\n" + c.Keys);
        TTxtParseOptions back;
        back.LoadFromFile(file, kSection);
        ExpectParse(back, c.Settings);
        EXPECT_TRUE(back.Equals(o));
    }
}

// A legacy key is used when its current counterpart is absent or still holds the default.
// SourceHeader=0 with Header=1 therefore gives true, and SourceColumnCount=0 with ColumnCount=5
// gives 5, while SourceColumnCount=2 with ColumnCount=5 stays 2. "Auto Detect" counts as such a
// default for the encoding. Whole numbers may be hexadecimal: TxtStartRow=0x10 is read as 16.
TEST(TxtParseOptions, LegacyKeysAndDefaults) {
    struct Case {
        const char* Name;
        const char* Keys;
        ParseSettings Expected;
    };
    const Case cases[] = {
        {"no keys: the defaults of a new object", "", {"", "Auto Detect", 1, QChar(), QChar(), false, false, 0}},
        {"TAB names the tab",
         "SourceDelimiter=TAB\r\nDelimiter=|\r\n",
         {"", "Auto Detect", 1, u'\t', QChar(), false, false, 0}},
        {"legacy delimiter only", "Delimiter=|\r\n", {"", "Auto Detect", 1, u'|', QChar(), false, false, 0}},
        {"both quote keys empty: no quote",
         "SourceQuotedBy=\r\nQuotedBy=\r\n",
         {"", "Auto Detect", 1, QChar(), QChar(), false, false, 0}},
        {"legacy quote", "SourceQuotedBy=\r\nQuotedBy='\r\n", {"", "Auto Detect", 1, QChar(), u'\'', false, false, 0}},
        {"legacy file and encoding",
         "DataFile=C:\\in\\a.csv\r\nSourceEncodingName=Auto Detect\r\nEncodingName=Ansi\r\n",
         {"C:\\in\\a.csv", "Ansi", 1, QChar(), QChar(), false, false, 0}},
        {"current encoding wins",
         "SourceEncodingName=UTF-8\r\nEncodingName=Ansi\r\nSourceFile=b.txt\r\nDataFile=a.txt\r\n",
         {"b.txt", "UTF-8", 1, QChar(), QChar(), false, false, 0}},
        {"legacy flags and count",
         "SourceHeader=0\r\nHeader=1\r\nSourceMultiLine=0\r\nMultiLine=-1\r\nSourceColumnCount=0\r\nColumnCount=5\r\n",
         {"", "Auto Detect", 1, QChar(), QChar(), true, true, 5}},
        {"current count wins",
         "SourceColumnCount=2\r\nColumnCount=5\r\nTxtStartRow=0x10\r\n",
         {"", "Auto Detect", 16, QChar(), QChar(), false, false, 2}},
        // A number that is a word fails the load (see the session value tests).
        {"a Boolean word reads as the default",
         "SourceHeader=true\r\n",
         {"", "Auto Detect", 1, QChar(), QChar(), false, false, 0}},
        {"a long delimiter text gives its first character",
         "SourceDelimiter=;;\r\n",
         {"", "Auto Detect", 1, u';', QChar(), false, false, 0}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File("legacy.qlx");
        WriteBytes(file, QByteArray("[Convert]\r\n") + c.Keys);
        TTxtParseOptions o;
        o.LoadFromFile(file, kSection);
        ExpectParse(o, c.Expected);
    }
    // The first case loads a section without keys, so sharing its expectation ties the load
    // defaults to those of a newly made object.
    TTxtParseOptions fresh;
    ExpectParse(fresh, cases[0].Expected);
}

// Two sources that read different files in the same way count as equal here. A difference in a
// parse setting breaks equality, and comparing with another class of options raises instead of
// returning false.
TEST(TxtParseOptions, EqualityIgnoresTheFile) {
    TTxtParseOptions a, b;
    a.FileName = "a.txt";
    b.FileName = "b.txt";
    EXPECT_TRUE(a.Equals(b));
    b.QuoteChar = u'"';
    EXPECT_FALSE(a.Equals(b));
    TTxtFileChoiceOptions other;
    EXPECT_THROW(a.Equals(other), Exception);
}

TEST(TxtSourceOptions, RoundTripOfAOneToOneSource) {
    TempDir dir;
    const QString session = dir.File("s.qlx");
    WriteBytes(session, "[Convert]\r\n");
    const QString data = DataPath("text/tab_delimited.tsv");

    auto o = NewSourceOptions();
    o->FileChoice().SourceFile = data;
    o->SetFileName(data);
    o->Parse().Delimiter = u'\t';
    o->Parse().Header = true;
    o->Parse().EncodingName = "UTF-8";
    // Column indexes are zero-based in memory and one-based in the file: adding 2 and then 0 is
    // saved as Columns=3|1 and loaded again as "2", "0". The order of selection is kept, not the
    // order in the file.
    o->AddSelectedColumn(2, "Count");
    o->AddSelectedColumn(0, "Name");
    o->SaveToFile(session, kSection);
    const QByteArray text = ReadBytes(session);
    EXPECT_TRUE(text.contains("Columns=3|1\r\nSelectedColumnNames=Count|Name\r\nMapColumns=0\r\nSourceFile=" +
                              data.toUtf8() + "\r\nSourceUrl=\r\nSourceEncodingName=UTF-8\r\n"))
        << text.constData();

    // A new object is loaded, so what matches below must have come through the session file. The
    // display and item names are not set here; they are derived from the file name without its
    // folder and extension.
    auto back = NewSourceOptions();
    back->LoadFromFile(session, kSection);
    EXPECT_TRUE(back->Equals(*o));
    EXPECT_EQ(back->GetFileName(), data);
    EXPECT_EQ(back->Parse().FileName, data);
    EXPECT_EQ(back->DisplayName, "tab_delimited");
    EXPECT_EQ(back->ItemName, "tab_delimited");
    EXPECT_EQ(back->GetSourceText(), data);
    EXPECT_TRUE(back->GetHeader());
    EXPECT_EQ(back->Columns, QStringList({"2", "0"}));

    // Shows that the equality above is not trivially true: one changed parse setting is enough to
    // break it.
    back->Parse().StartRow = 2;
    EXPECT_FALSE(back->Equals(*o));
}

// The old DataFile key fills both the page's file and the source's file name. For the display name
// just the last extension is dropped, so "orders.2020.csv" becomes "orders.2020", and the
// backslash counts as a folder separator.
TEST(TxtSourceOptions, LegacyFileKeyAndPageFileWinForOneToOne) {
    TempDir dir;
    const QString session = dir.File("s.qlx");
    WriteBytes(session, "[Convert]\r\nDataFile=C:\\in\\orders.2020.csv\r\nDelimiter=;\r\nHeader=-1\r\n");
    auto o = NewSourceOptions();
    o->LoadFromFile(session, kSection);
    EXPECT_EQ(o->FileChoice().SourceFile, "C:\\in\\orders.2020.csv");
    EXPECT_EQ(o->GetFileName(), "C:\\in\\orders.2020.csv");
    EXPECT_EQ(o->DisplayName, "orders.2020");
    EXPECT_EQ(o->Parse().Delimiter, QChar(u';'));
    EXPECT_TRUE(o->Parse().Header);

    // Saving writes the page's file as "SourceFile", after the base's key.
    o->FileChoice().SourceFile = "D:\\new.txt";
    // SetFileName is not called after the change, so "D:\new.txt" can reach the reloaded object
    // only by way of the page's file.
    o->SaveToFile(session, kSection);
    auto back = NewSourceOptions();
    back->LoadFromFile(session, kSection);
    EXPECT_EQ(back->GetFileName(), "D:\\new.txt");
    EXPECT_EQ(back->ItemName, "new");
}

TEST(TxtSourceOptions, SetTypesUseTheFileOfTheSet) {
    TempDir dir;
    const QString session = dir.File("s.qlx");
    WriteBytes(session, "[Convert]\r\nSourceFile=first.csv\r\nSourceDelimiter=|\r\n");
    auto a = NewSourceOptions("SetTypeNToN");
    a->LoadFromFile(session, kSection);
    EXPECT_TRUE(a->FileChoice().SourceFile.isEmpty());  // the page's file belongs to one-to-one only
    // For a set the name given here drives the file name, the parse options, the source text and
    // the item name.
    a->SetFileName("/data/in/b.csv");
    EXPECT_EQ(a->GetFileName(), "/data/in/b.csv");
    EXPECT_EQ(a->Parse().FileName, "/data/in/b.csv");
    EXPECT_EQ(a->GetSourceText(), "/data/in/b.csv");
    EXPECT_EQ(a->ItemName, "b");

    auto b = NewSourceOptions("SetTypeNToN");
    b->LoadFromFile(session, kSection);
    b->SetFileName("/data/in/c.csv");
    EXPECT_TRUE(a->Equals(*b));  // folder items differ only in their file
    // The page's file still takes part in the comparison for a set; just the name given by
    // SetFileName is ignored.
    b->FileChoice().SourceFile = "x.csv";
    EXPECT_FALSE(a->Equals(*b));

    // One-to-one: the files count.
    auto c = NewSourceOptions();
    auto d = NewSourceOptions();
    c->FileChoice().SourceFile = "a.csv";
    d->FileChoice().SourceFile = "b.csv";
    EXPECT_FALSE(c->Equals(*d));
    d->FileChoice().SourceFile = "a.csv";
    EXPECT_TRUE(c->Equals(*d));
    c->SetFileName("/tmp/downloaded.csv");  // one-to-one: the page's file follows
    EXPECT_EQ(c->GetFileName(), "/tmp/downloaded.csv");
    EXPECT_EQ(c->Parse().FileName, "/tmp/downloaded.csv");
    // Once a URL is given, it is shown as the source text in place of the local file.
    c->SourceUrl = "http://example.invalid/a.csv";
    EXPECT_EQ(c->GetSourceText(), "http://example.invalid/a.csv");
}

TEST(TxtSourceOptions, ApplyToReaderConfiguresTheReader) {
    auto o = NewSourceOptions();
    // A real fixture is needed: ApplyToReader raises for a missing or an empty file.
    const QString data = DataPath("text/semicolon_delimited.csv");
    o->FileChoice().SourceFile = data;
    o->SetFileName(data);
    // A reference into the options, so the assignments below change the object that ApplyToReader
    // reads.
    TTxtParseOptions& p = o->Parse();
    p.EncodingName = "Ansi";
    p.StartRow = 2;
    p.Delimiter = u';';
    p.QuoteChar = u'\'';
    p.Header = true;
    p.MultiLine = true;
    p.ColumnCount = 7;
    o->WithFileNameColumn = true;
    o->FileNameWithoutExt = true;

    TDataReader* r = o->ApplyToReader();
    TTxtReader* reader = o->TxtReader();
    // The returned base pointer must be the source's own text reader; otherwise the checks below
    // would look at a different object.
    ASSERT_EQ(r, reader);
    EXPECT_EQ(reader->FileName(), data);
    EXPECT_EQ(reader->EncodingName(), "Ansi");
    EXPECT_EQ(reader->StartRow(), 2);
    EXPECT_EQ(reader->Delimiter(), QChar(u';'));
    EXPECT_EQ(reader->QuoteChar(), QChar(u'\''));
    EXPECT_TRUE(reader->GetHeader());
    EXPECT_TRUE(reader->MultiLine());
    EXPECT_EQ(reader->ColumnCount(), 7);
}

// No encoding is set, so detection has to cope with a UTF-16 mark as well as with accented
// single-byte text. PrepareConvert fills in the column names and the sample rows, and with nothing
// selected beforehand it selects the columns it found.
TEST(TxtSourceOptions, SampleOfAFixtureThroughTheConfiguredReader) {
    struct Case {
        const char* File;
        QChar Delimiter;
        QChar Quote;
        QStringList Columns;
        QStringList FirstRow;
    };
    const Case cases[] = {
        {"tab_delimited.tsv", u'\t', u'"', {"Name", "City", "Count"}, {"Anna", "Oslo", "3"}},
        {"quoted_header.csv", u',', u'"', {"ORDERDATE", "TOTAL"}, {"2020-01-01", "5"}},
        {"utf16_bom.txt", u';', QChar(), {"ID", "NAME", "CITY"}, {"1", "\u00c9va", "Z\u00fcrich"}},
        {"ansi_accented.txt",
         u'|',
         QChar(),
         {"Kundenname", "Stra\u00dfe", "Ort"},
         {"Jos\u00e9", "Caf\u00e9gasse 1", "K\u00f6ln"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        auto o = NewSourceOptions();
        const QString data = DataPath(QStringLiteral("text/") + QLatin1String(c.File));
        o->FileChoice().SourceFile = data;
        o->SetFileName(data);
        o->Parse().Delimiter = c.Delimiter;
        o->Parse().QuoteChar = c.Quote;
        o->Parse().Header = true;
        o->PrepareConvert();
        EXPECT_EQ(o->ColumnNames, c.Columns);
        // An assertion rather than an expectation, because first() must not be called on an empty
        // list.
        ASSERT_FALSE(o->SampleRows.isEmpty());
        EXPECT_EQ(o->SampleRows.first(), c.FirstRow);
        EXPECT_EQ(o->SelectedColumnNames, c.Columns);
    }
}

TEST(TxtSourceOptions, MissingOrEmptyFileFailsWhenTheReaderIsConfigured) {
    TempDir dir;
    const QString empty = dir.File("empty.csv");
    WriteBytes(empty, QByteArray());
    const struct {
        QString File;
        QString Message;
    } cases[] = {
        {dir.File("missing.csv"), "Can not find file: " + dir.File("missing.csv")},
        {empty, "The file is empty: " + empty},
    };
    for (const auto& c : cases) {
        auto o = NewSourceOptions();
        o->SetFileName(c.File);
        try {
            o->ApplyToReader();
            // Reached when no exception came. It records the failure without leaving the loop, so
            // the other case still runs.
            ADD_FAILURE() << "no exception for " << c.File.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

// The three type names share the same classes for reading and exporting. The check on the source
// is fatal because the next line calls through the pointer.
TEST(TxtOptions, ProductFactoryCreatesThemForTheTextTypes) {
    TQuorlaneSessionObjectFactory f;
    f.AfterConstruction();
    for (const char* type : {"Txt", "Csv", "Tsv"}) {
        SCOPED_TRACE(type);
        auto source = f.NewSourceOptions(type);
        ASSERT_NE(dynamic_cast<TTxtSourceOptions*>(source.get()), nullptr);
        EXPECT_NE(dynamic_cast<TTxtReader*>(source->Reader()), nullptr);
        auto exportOptions = f.NewFileExportOptions(type);
        EXPECT_NE(dynamic_cast<TTxtExportOptions*>(exportOptions.get()), nullptr);
    }
}

}  // namespace

}  // namespace sourceoptionstest
