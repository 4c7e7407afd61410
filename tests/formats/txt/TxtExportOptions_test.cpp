/*
 * Checks the text export settings from the session file to the written bytes. Settings are saved
 * to and loaded from a section of that file, with older key names as a fallback, and are then
 * applied to a writer, which must have been created first. The destination fields are set before
 * the settings are applied, since applying hands both to the writer. A last test covers the
 * delimiter and quote remembered between exports in a separate settings store.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/src/base/UException.h"
#include "framework/engine/UTableStruct.h"
#include "framework/model/USessionValues.h"
#include "formats/txt/UTxtExportOptions.h"
#include "formats/txt/UTxtWriter.h"
#include "platform/USettingsStore.h"
#include "support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Must match the [Convert] heading in the files the tests write by hand, or loading would find no
// keys.
const QString kSection = QStringLiteral("Convert");

// A snapshot of the settings for comparing. The expected values are brace lists matched by
// position, so a changed field order must be followed in each of them; swapped flags would still
// compile.
struct Settings {
    QString Delimiter;
    QString QuotedBy;
    bool QuotedNumber;
    bool Header;
    bool Trailing;
    bool ReplaceCRLF;
    QString DefaultExt;
};

// Fills the snapshot in its field order. The extension comes from GetDefaultExt, so it is the one
// derived from the file's keys and not a plain member.
Settings Of(const TTxtExportOptions& o) {
    return {o.Delimiter, o.QuotedBy, o.QuotedNumber, o.Header, o.Trailing, o.ReplaceCRLF, o.GetDefaultExt()};
}

// Compares field by field, so a failure tells which setting differs.
void ExpectSettings(const Settings& actual, const Settings& expected) {
    EXPECT_EQ(actual.Delimiter, expected.Delimiter);
    EXPECT_EQ(actual.QuotedBy, expected.QuotedBy);
    EXPECT_EQ(actual.QuotedNumber, expected.QuotedNumber);
    EXPECT_EQ(actual.Header, expected.Header);
    EXPECT_EQ(actual.Trailing, expected.Trailing);
    EXPECT_EQ(actual.ReplaceCRLF, expected.ReplaceCRLF);
    EXPECT_EQ(actual.DefaultExt, expected.DefaultExt);
}

// Two ways to the defaults must agree: a new object, and a load from a section that has none of
// the keys. Numbers quoted and line breaks replaced are the two flags that start as true.
TEST(TxtExportOptions, NewObjectDefaultsEqualAFileWithoutKeys) {
    TTxtExportOptions fresh;
    ExpectSettings(Of(fresh), {"", "", true, false, false, true, "txt"});

    TempDir dir;
    const QString file = dir.File("s.qlx");
    WriteBytes(file, "[Convert]\r\nSourceFile=a.txt\r\n");
    TTxtExportOptions loaded;
    loaded.Header = true;  // loading replaces what was set before
    loaded.Delimiter = ";";
    loaded.LoadFromFile(file, kSection);
    EXPECT_TRUE(loaded.Equals(fresh));
    ExpectSettings(Of(loaded), {"", "", true, false, false, true, "txt"});
}

// Flags are written as -1 for true and 0 for false. The key already in the section stays first and
// the six new ones follow in a fixed order, which the comparison of bytes pins down.
TEST(TxtExportOptions, SavesSixKeysInOrderAndReadsThemBack) {
    TempDir dir;
    const QString file = dir.File("s.qlx");
    WriteBytes(file, "[Convert]\r\nDestType=Txt\r\n");
    TTxtExportOptions o;
    o.Delimiter = "TAB";
    o.QuotedBy = "None";
    o.QuotedNumber = false;
    o.Header = true;
    o.Trailing = true;
    o.ReplaceCRLF = false;
    o.SaveToFile(file, kSection);
    EXPECT_EQ(ReadBytes(file), QByteArray("[Convert]\r\nDestType=Txt\r\nDestDelimiter=TAB\r\nDestQuotedBy=None\r\n"
                                          "DestQuotedNumber=0\r\nDestHeader=-1\r\nDestTrailing=-1\r\n"
                                          "DestReplaceCRLF=0\r\n"));
    TTxtExportOptions back;
    back.LoadFromFile(file, kSection);
    EXPECT_TRUE(back.Equals(o));
    ExpectSettings(Of(back), {"TAB", "None", false, true, true, false, "txt"});

    // Saving the defaults over it replaces every key in place.
    TTxtExportOptions defaults;
    // The file still holds TAB, None and the changed flags, so the load below equals the defaults
    // only if the empty texts were written over them too.
    defaults.SaveToFile(file, kSection);
    TTxtExportOptions again;
    again.LoadFromFile(file, kSection);
    EXPECT_TRUE(again.Equals(defaults));
}

// Each case gives the raw keys of a section and the settings they must load as.
TEST(TxtExportOptions, LegacyKeysAndDefaultExtension) {
    struct Case {
        const char* Name;
        const char* Keys;
        Settings Expected;
    };
    // A flag falls back to its older key when the current key reads as the default.
    // DestQuotedNumber=-1 is the default true, so QuotedNumber=0 decides and gives false;
    // DestHeader=0 is the default false, so Header=-1 gives true. One outer pair of double quotes
    // is taken off a text, so four quotes load as two. The extension is cut from a type ending in
    // Set, CsvSet giving csv, while FileType comes before it.
    const Case cases[] = {
        {"legacy keys only",
         "Delimiter=|\r\nQuotedBy='\r\nHeader=1\r\nTrailing=-1\r\nQuotedNumber=0\r\nReplaceCRLF=0\r\n",
         {"|", "'", false, true, true, false, "txt"}},
        {"current keys win over legacy",
         "DestDelimiter=;\r\nDelimiter=|\r\nDestQuotedBy=\"\"\"\"\r\nQuotedBy='\r\n",
         {";", "\"\"", true, false, false, true, "txt"}},
        {"quoted number read true falls back",
         "DestQuotedNumber=-1\r\nQuotedNumber=0\r\n",
         {"", "", false, false, false, true, "txt"}},
        {"header read false falls back",
         "DestHeader=0\r\nHeader=-1\r\nDestTrailing=0\r\nTrailing=1\r\n",
         {"", "", true, true, true, true, "txt"}},
        {"line-break flag read true falls back",
         "DestReplaceCRLF=1\r\nReplaceCRLF=0\r\n",
         {"", "", true, false, false, false, "txt"}},
        {"a word reads as the default",
         "DestHeader=yes\r\nDestQuotedNumber=no\r\n",
         {"", "", true, false, false, true, "txt"}},
        {"set type names the extension", "DestType=CsvSet\r\n", {"", "", true, false, false, true, "csv"}},
        {"plain type names none", "DestType=Csv\r\n", {"", "", true, false, false, true, "txt"}},
        {"file type wins, lower-cased",
         "FileType=TSV\r\nDestType=CsvSet\r\n",
         {"", "", true, false, false, true, "tsv"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File("legacy.qlx");
        // The cast is needed, as two C strings cannot be joined with +.
        WriteBytes(file, QByteArray("[Convert]\r\n") + c.Keys);
        TTxtExportOptions o;
        o.LoadFromFile(file, kSection);
        ExpectSettings(Of(o), c.Expected);
    }
}

// FileExt stands outside both comparison and assignment: b equals a after Assign although its
// extension is still tsv.
TEST(TxtExportOptions, EqualityAssignAndCastError) {
    TTxtExportOptions a;
    a.Delimiter = ",";
    a.QuotedBy = "'";
    a.Header = true;
    a.FileExt = "csv";
    TTxtExportOptions b;
    b.FileExt = "tsv";
    EXPECT_FALSE(b.Equals(a));
    b.Assign(a);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_EQ(b.FileExt, "tsv");  // not a setting
    b.Trailing = true;
    EXPECT_FALSE(b.Equals(a));

    // The least that makes a concrete sibling type, for an Assign whose argument is not a
    // TTxtExportOptions.
    struct OtherExport : TFileExportOptions {
        void SaveToFile(const QString&, const QString&) override {}
        void LoadFromFile(const QString&, const QString&) override {}
        bool Equals(const TDataConvertModel&) const override { return false; }
        void Assign(const TFileExportOptions&) override {}
        void CreateWriter() override {}
        void ApplyToWriter() override {}
    } other;
    try {
        b.Assign(other);
        FAIL() << "no cast error";
    } catch (const Exception& e) {
        // The real type is reported as TFileExportOptions, not by the name of the local struct.
        EXPECT_EQ(e.Message(), "Cast Error: TFileExportOptions to TTxtExportOptions, Real type: TFileExportOptions");
    }
}

// Applying turns the setting texts into what the writer uses: WHITESPACE becomes one blank and
// None an empty quote.
TEST(TxtExportOptions, ApplyToWriterConfiguresTheWriter) {
    TTxtExportOptions o;
    o.Delimiter = "WHITESPACE";
    o.QuotedBy = "None";
    o.QuotedNumber = false;
    o.Header = true;
    o.Trailing = true;
    o.ReplaceCRLF = false;
    EXPECT_THROW(o.ApplyToWriter(), Exception);  // no writer yet
    o.CreateWriter();
    TFieldValueMap dates;
    // Date formats and null texts are keyed by column name, so the names must match those in the
    // field list below.
    dates.Set("Born", "yyyy-mm-dd");
    TFieldValueMap nulls;
    nulls.Set("Name", "N/A");
    o.SetDestFields({"Id", "Name", "Born"}, dates, nulls, {"Id"});
    o.ApplyToWriter();

    TTxtWriter* w = o.TxtWriter();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(o.DataWriter(), w);
    EXPECT_EQ(w->Delimiter(), " ");
    EXPECT_EQ(w->Quote(), "");
    EXPECT_TRUE(w->Header());
    EXPECT_TRUE(w->Trailing());
    EXPECT_FALSE(w->QuoteNumbers());
    EXPECT_FALSE(w->ReplaceCRLF());
    // The writer points at the options' own structure, not at a copy, so the two must not drift
    // apart when the fields change.
    ASSERT_EQ(w->DestTableStruct(), o.TableStruct());
    TTableStruct* ts = o.TableStruct();
    EXPECT_EQ(ts->GetColumnNames(), QStringList({"Id", "Name", "Born"}));
    EXPECT_EQ(w->ColumnNames(), QStringList({"Id", "Name", "Born"}));
    EXPECT_EQ(ts->GetDateFormat("Born"), "yyyy-mm-dd");
    EXPECT_EQ(ts->GetNullIf("Name"), "N/A");

    // A second apply after new fields replaces the structure's content.
    o.SetDestFields({"A"}, {}, {}, {});
    o.QuotedBy = "\"";
    // The writer and the structure are the same objects as before, so the pointers taken above
    // show the new content.
    o.ApplyToWriter();
    EXPECT_EQ(w->Quote(), "\"");
    EXPECT_EQ(ts->GetColumnNames(), QStringList({"A"}));
    EXPECT_EQ(w->ColumnNames(), QStringList({"A"}));
    // A date format left from the first apply would still mark Born as a date column.
    EXPECT_FALSE(ts->IsDateColumn("Born"));
}

// A session's settings, through the writer they configure, down to the bytes.
TEST(TxtExportOptions, SessionSettingsShapeTheOutput) {
    struct Case {
        const char* Name;
        const char* Keys;
        QByteArray Expected;
    };
    // Each case writes the row 7 and a text with double quotes and a line break. Unquoted, the
    // inner quotes stay single; with the double quote they are doubled, and 7 is quoted too
    // because that is the default. With the single quote the inner double quotes need no doubling,
    // and the trailing delimiter stands before the line end. Where breaks are replaced, CR LF
    // becomes one blank.
    const Case cases[] = {
        {"none means unquoted", "DestDelimiter=,\r\nDestQuotedBy=None\r\nDestHeader=-1\r\n",
         "id,note\r\n7,say \"hi\" there\r\n"},
        {"tab, double quote, line break replaced", "DestDelimiter=TAB\r\nDestQuotedBy=\"\"\"\r\n",
         "\"7\"\t\"say \"\"hi\"\" there\"\r\n"},
        {"pipe, bare numbers, trailing, breaks kept",
         "DestDelimiter=|\r\nDestQuotedBy='\r\nDestQuotedNumber=0\r\nDestTrailing=-1\r\nDestReplaceCRLF=0\r\n",
         "7|'say \"hi\"\r\nthere'|\r\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString session = dir.File("w.qlx");
        WriteBytes(session, QByteArray("[Convert]\r\n") + c.Keys);
        TTxtExportOptions o;
        o.LoadFromFile(session, kSection);
        o.CreateWriter();
        o.SetDestFields({"id", "note"}, {}, {}, {});
        o.ApplyToWriter();
        TTxtWriter* w = o.TxtWriter();
        const QString out = dir.File("out.txt");
        // The cases share one output name, so the file of the case before is removed first.
        QFile::remove(out);
        w->SetFileName(out);
        w->SetEncodingName("UTF-8");
        // The column types tell the writer that 7 is a number, which the quoted-number setting
        // depends on.
        w->InitBySource("t", {"id", "note"}, {{"id", ftInteger}, {"note", ftString}});
        // The order matters: BeforeWork opens the run, the values are set between BeginRow and
        // Write, and AfterWork ends it before the bytes are read.
        w->BeforeWork();
        w->BeginRow();
        w->SetValue(0, "7");
        w->SetValue(1, "say \"hi\"\r\nthere");
        w->Write();
        w->AfterWork();
        // The pointer w belongs to the options and must not be used after this call.
        o.FreeWriter();
        EXPECT_EQ(ReadBytes(out), c.Expected);
    }
}

TEST(TxtExportOptions, RemembersDelimiterAndQuoteInTheSettingsStore) {
    TempDir dir;
    // Points the store at a temporary file, so the test neither reads nor changes the settings of
    // the user running it.
    SettingsStore::SetFileName(dir.File("settings.ini"));
    // Resets the store's file name on every way out of the test. It is declared after the
    // directory, so it is destroyed first, while the directory still exists.
    struct Restore {
        ~Restore() { SettingsStore::SetFileName(QString()); }
    } restore;

    QString delimiter = "|";
    QString quote = "\"";
    TxtExportChoice::Recall(delimiter, quote);  // nothing remembered yet
    EXPECT_EQ(delimiter, "|");
    EXPECT_EQ(quote, "\"");

    TxtExportChoice::Remember(";", "");
    EXPECT_EQ(SettingsStore::ReadString("Software\\Velmorra\\Quorlane", "Delimiter"), ";");
    // An empty text is not stored. The next call relies on the same rule: its empty delimiter
    // leaves the remembered ";" in place and adds only the quote.
    EXPECT_FALSE(SettingsStore::ValueExists("Software\\Velmorra\\Quorlane", "QuotedBy"));
    TxtExportChoice::Remember("", "'");

    delimiter = "|";
    quote = "\"";
    TxtExportChoice::Recall(delimiter, quote);
    EXPECT_EQ(delimiter, ";");
    EXPECT_EQ(quote, "'");

    delimiter = ",";  // only a starting "|" takes the remembered delimiter
    TxtExportChoice::Recall(delimiter, quote);
    EXPECT_EQ(delimiter, ",");

    // The extension follows the delimiter text. ";" has none of its own, and the empty result
    // leaves the choice to the caller.
    EXPECT_EQ(TxtExportChoice::DefaultExtFor("|"), "txt");
    EXPECT_EQ(TxtExportChoice::DefaultExtFor(","), "csv");
    EXPECT_EQ(TxtExportChoice::DefaultExtFor("TAB"), "tsv");
    EXPECT_EQ(TxtExportChoice::DefaultExtFor(";"), "");
}

}  // namespace
