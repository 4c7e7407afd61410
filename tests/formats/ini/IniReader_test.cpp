/*
 * Runs TIniReader over sample files and over files written to a temporary folder, and compares
 * column names and values with literal lists. A reader is given its file by InitFile, then its
 * section, then opened; the entries of that section are the columns of a single record, which Next
 * makes current. The helpers ReadRecord and ReadFile take this path for most tests, while others
 * call section listing, switching, preview and positioning directly. Two tests go below the
 * reader, to its dequoting function and to the IniText functions that report unread lines.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/src/base/UException.h"
#include "formats/ini/UIniReader.h"
#include "support/TestSupport.h"

using testsupport::DataPath;

namespace {

// Names[i] belongs to Values[i]. Lists are used, not a map, because a key named twice gives two
// columns and their order is checked.
struct TRecord {
    QStringList Names;
    QStringList Values;
};

// Opens the reader and takes its one record.
TRecord ReadRecord(TIniReader& reader) {
    reader.Open();
    TRecord r;
    // HasMore must be true before Next and false after it, so each caller also checks that there
    // is exactly one record. EXPECT lets the reading go on, and the caller's comparison then shows
    // what was read.
    EXPECT_TRUE(reader.HasMore());
    reader.Next();
    for (int i = 0; i < reader.GetColumnCount(); ++i) {
        r.Names.append(reader.GetColumnName(i));
        r.Values.append(reader.GetColumnValue(i));
    }
    EXPECT_FALSE(reader.HasMore());
    return r;
}

// Without a section the reader falls back to "Default", which is also the section a properties
// file is read under. The reader lives only for this call; the record holds its own strings.
TRecord ReadFile(const QString& file, const QString& section = QString()) {
    TIniReader reader;
    reader.InitFile(DataPath(QStringLiteral("ini-source/") + file));
    reader.SetSection(section);
    return ReadRecord(reader);
}

}  // namespace

TEST(IniReader, PropertiesFileWithCommentColonAndContinuation) {
    const TRecord r = ReadFile(QStringLiteral("person.properties"));
    // The full list is compared, so a comment line taken for an entry would show up as an extra
    // column.
    EXPECT_EQ(r.Names, (QStringList{"name", "city"}));
    EXPECT_EQ(r.Values, (QStringList{"Smith", "Paris London"}));
}

TEST(IniReader, PropertiesCommentWithColonOnLastLineIsNoColumn) {
    const TRecord r = ReadFile(QStringLiteral("last_line_comment.properties"));
    EXPECT_EQ(r.Names, (QStringList{"host", "port"}));
    EXPECT_EQ(r.Values, (QStringList{"db1", "5432"}));
}

TEST(IniReader, PropertiesChainedContinuationsAndDuplicateKeys) {
    const TRecord r = ReadFile(QStringLiteral("continued_duplicates.properties"));
    // A key named twice gives two columns, in file order.
    EXPECT_EQ(r.Names, (QStringList{"message", "key", "key", "url"}));
    // Both values of "key" are kept; it is up to the caller to choose one, as the peer tests do by
    // keeping the last.
    EXPECT_EQ(r.Values, (QStringList{"one two three", "first", "second", "http://x"}));
}

TEST(IniReader, SectionsCommentsQuotesAndBackslashKeys) {
    // The section is asked for as "a" though it is listed as "A": the lookup ignores case.
    const TRecord a = ReadFile(QStringLiteral("shops.ini"), QStringLiteral("a"));
    // [a] later in the file continues [A]; lines before the first section are not read.
    // A backslash is part of a key's name.
    EXPECT_EQ(a.Names, (QStringList{"name", "staff", "note", "path\\key", "owner"}));
    // The value c\temp shows that a plain INI file has no escapes: "\t" stays a backslash and a
    // letter.
    EXPECT_EQ(a.Values, (QStringList{"Shop A", "12", "it's open", "c\\temp", "Ann"}));

    // A line without separator is a key without value.
    const TRecord b = ReadFile(QStringLiteral("shops.ini"), QStringLiteral("B"));
    EXPECT_EQ(b.Names, (QStringList{"city", "city", "open", "line without equals"}));
    // The quotes stay around yes because the value goes on after the closing one. The key without
    // separator has an empty value, not a missing column.
    EXPECT_EQ(b.Values, (QStringList{"Paris", "Lyon", "\"yes\" and more", ""}));

    // A missing section is an error naming the file and the section; a
    // preview shows it without columns.
    EXPECT_EQ(testsupport::ExceptionMessage([] { ReadFile(QStringLiteral("shops.ini"), QStringLiteral("Missing")); }),
              QStringLiteral("The file \"") + DataPath(QStringLiteral("ini-source/shops.ini")) +
                  QStringLiteral("\" has no section \"Missing\"; set DataSection to one of its sections."));
    TIniReader preview;
    preview.InitFile(DataPath(QStringLiteral("ini-source/shops.ini")));
    preview.SetSection(QStringLiteral("Missing"));
    preview.OpenForPreview(10);
    EXPECT_EQ(preview.GetColumnCount(), 0);
}

TEST(IniReader, SectionNamesAndSwitching) {
    TIniReader reader;
    reader.InitFile(DataPath(QStringLiteral("ini-source/shops.ini")));
    EXPECT_EQ(reader.ReadSectionNames(), (QStringList{"A", "B"}));
    // No Open is needed between switching the section and asking for its lines.
    reader.SwitchSection(QStringLiteral("B"));
    // Each line is rebuilt as name, "=" and value, so the key that has no separator in the file
    // gets one here.
    EXPECT_EQ(reader.EntryLines(),
              (QStringList{"city=Paris", "city=Lyon", "open=\"yes\" and more", "line without equals="}));

    TIniReader props;
    props.InitFile(DataPath(QStringLiteral("ini-source/person.properties")));
    // A file without sections still lists one name, so code that goes through the sections reaches
    // its entries.
    EXPECT_EQ(props.ReadSectionNames(), QStringList{"Default"});
}

TEST(IniReader, OneRecordIndexDescriptionAndReopen) {
    TIniReader reader;
    const QString file = DataPath(QStringLiteral("ini-source/shops.ini"));
    reader.InitFile(file);
    reader.SetSection(QStringLiteral("B"));
    reader.Open();
    EXPECT_EQ(reader.GetTotalRows(), 1);
    EXPECT_TRUE(reader.GetHeader());
    EXPECT_EQ(reader.GetPositionText(), QStringLiteral(" Row 1"));
    EXPECT_EQ(reader.GetDescriptionText(), QStringLiteral("From File: ") + file + QStringLiteral(" Section B"));
    // Positions count the records already passed: 1 of 1 stands behind the only record, so nothing
    // more is left, and 2 is out of range.
    reader.GotoIndex(1);
    EXPECT_FALSE(reader.HasMore());
    try {
        reader.GotoIndex(2);
        // FAIL() records the failure and returns from the test; it throws nothing, so the handler
        // below sees only what GotoIndex throws.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Index out range. Index: 2, Total: 1"));
    }
    // Opening again stands before the record again (the sample reads it first).
    reader.Open();
    ASSERT_TRUE(reader.HasMore());
    reader.Next();
    EXPECT_EQ(reader.GetColumnValue(0), QStringLiteral("Paris"));
    // Section B has four columns, 0 to 3. An index past them gives an empty string and does not
    // throw.
    EXPECT_EQ(reader.GetColumnValue(9), QString());

    TIniReader props;
    props.InitFile(DataPath(QStringLiteral("ini-source/person.properties")));
    props.Open();
    // No section was set; opening fills in the name, so Section() tells what was read.
    EXPECT_EQ(props.Section(), QStringLiteral("Default"));
}

TEST(IniReader, DequoteRules) {
    // Quotes come off only when the value starts and ends with one and those in between stand in
    // pairs, each pair then becoming one. Four quotes hold one pair and give a single quote. Three
    // hold an unpaired one and stay as they are, as does "a"" with its lone inner quote. A single
    // quote character is not both opening and closing, and stays too.
    struct TCase {
        const char* In;
        char Quote;
        const char* Out;
    } cases[] = {
        {"\"x\"", '"', "x"},         {"'it''s'", '\'', "it's"}, {"\"\"", '"', ""},         {"\"open", '"', "\"open"},
        {"\"a\" b", '"', "\"a\" b"}, {"plain", '"', "plain"},   {"\"", '"', "\""},         {"x\"y\"", '"', "x\"y\""},
        {"\"a\"\"", '"', "\"a\"\""}, {"\"\"\"\"", '"', "\""},   {"\"\"\"", '"', "\"\"\""}, {"\"\"\"x\"", '"', "\"x"},
        {"\"a\"\"b\"", '"', "a\"b"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TIniReader::DequotedValue(QString::fromUtf8(c.In), QLatin1Char(c.Quote)), QString::fromUtf8(c.Out))
            << c.In;
}

TEST(IniReader, FileNameColumnByteOrderMarkAndFileChecks) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("caf\u00e9.ini"));
    // The file starts with the UTF-8 byte order mark. Left in the text, it would stand before
    // "[S]" and the line would not be seen as a header.
    testsupport::WriteBytes(file, QByteArray("\xEF\xBB\xBF[S]\r\nname=caf\xC3\xA9\r\n"));
    TIniReader reader;
    reader.SetFileNameAsColumn(true);
    reader.SetWithoutExt(true);
    reader.InitFile(file);
    reader.SetSection(QStringLiteral("s"));
    const TRecord r = ReadRecord(reader);
    // The file's name comes as the last column, behind the entries, and without ".ini" because of
    // SetWithoutExt.
    EXPECT_EQ(r.Names, (QStringList{"name", "FileName"}));
    EXPECT_EQ(r.Values, (QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9")}));

    const QString empty = dir.File(QStringLiteral("empty.ini"));
    testsupport::WriteBytes(empty, QByteArray());
    TIniReader other;
    // An empty file is refused by InitFile already, before any section is looked for, just like a
    // missing one.
    EXPECT_THROW(other.InitFile(empty), Exception);
    EXPECT_THROW(other.InitFile(dir.File(QStringLiteral("missing.ini"))), Exception);
    // After the failed calls the reader has no file to open, so Open throws as well.
    EXPECT_THROW(other.Open(), Exception);
}

// A section with an empty name ("[]", "[ ]") is listed as "[]" and read by it;
// an empty section name stays "Default". A file of nameless sections alone is
// no properties file.
TEST(IniReader, NamelessSectionIsListedAndReadAsBrackets) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("nameless.ini"));
    // "[ ]" comes after another section and must still continue "[]": a and b end up in one
    // record, and d stays apart in [Default].
    testsupport::WriteBytes(file, "[]\r\na=1\r\n[Default]\r\nd=4\r\n[ ]\r\nb=2\r\n");
    TIniReader reader;
    reader.InitFile(file);
    EXPECT_EQ(reader.ReadSectionNames(), (QStringList{"[]", "Default"}));
    reader.SetSection(QStringLiteral("[]"));
    TRecord r = ReadRecord(reader);
    EXPECT_EQ(r.Names, (QStringList{"a", "b"}));
    EXPECT_EQ(r.Values, (QStringList{"1", "2"}));
    // The same reader is opened again for another section, and nothing of the nameless one may
    // remain in its columns.
    reader.SetSection(QString());
    r = ReadRecord(reader);
    EXPECT_EQ(r.Names, QStringList{"d"});

    const QString only = dir.File(QStringLiteral("only.ini"));
    // x=0 stands before the first header and is not read. If the file passed for a properties
    // file, it would have a "Default" section and the last check would find one to open.
    testsupport::WriteBytes(only, "x=0\r\n[]\r\na=1\r\n");
    TIniReader alone;
    alone.InitFile(only);
    EXPECT_EQ(alone.ReadSectionNames(), QStringList{"[]"});
    alone.SetSection(QStringLiteral("[]"));
    EXPECT_EQ(ReadRecord(alone).Values, QStringList{"1"});
    alone.SetSection(QString());
    // An empty section name asks for "Default", not for the nameless section, and this file has no
    // section of that name.
    EXPECT_THROW(alone.Open(), Exception);
}

// A file of many sections, each named again later in another case: every
// name is listed once, in the order first met, and a section named again
// continues the first, whatever the case of its letters.
TEST(IniReader, ManySectionsNamedAgainInAnotherCase) {
    constexpr int count = 20000;
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "[Shop " + QByteArray::number(i) + "]\r\nid=" + QByteArray::number(i) + "\r\n";
    // Names every thousandth section again, from 19999 down to 999, which makes 20 repeats far
    // from their first headers. Section 18998 is not among them and has to keep its single entry.
    for (int i = count - 1; i >= 0; i -= 1000)
        text += "[SHOP " + QByteArray::number(i) + "]\r\nagain=" + QByteArray::number(i) + "\r\n";
    // Seven headers that make four names. The capital, small and final sigma count as one letter,
    // so the first three headers are one section. "ß" is not matched with "SS", so Straße and
    // STRASSE are two. The Deseret letters lie outside the 16-bit range and take two QChars each,
    // so comparing case one QChar at a time would miss that pair.
    text += QStringLiteral(
                "[Ärger Σ]\r\na=1\r\n[äRGER σ]\r\nb=2\r\n[ärger ς]\r\nc=3\r\n[Straße]\r\nd=4\r\n[STRASSE]\r\ne=5\r\n"
                "[\U00010400 Deseret]\r\nf=6\r\n[\U00010428 DESERET]\r\ng=7\r\n")
                .toUtf8();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shops.ini"));
    testsupport::WriteBytes(file, text);

    TIniReader reader;
    reader.InitFile(file);
    const QStringList names = reader.ReadSectionNames();
    // The 20000 numbered sections plus the four names above; the repeats add none. ASSERT protects
    // the indexing that follows.
    ASSERT_EQ(names.size(), count + 4);
    EXPECT_EQ(names.first(), QStringLiteral("Shop 0"));
    EXPECT_EQ(names[count - 1], QStringLiteral("Shop 19999"));
    EXPECT_EQ(names.mid(count), (QStringList{QStringLiteral("Ärger Σ"), QStringLiteral("Straße"),
                                             QStringLiteral("STRASSE"), QStringLiteral("\U00010400 Deseret")}));
    reader.SwitchSection(QStringLiteral("shop 19999"));
    EXPECT_EQ(reader.EntryLines(), (QStringList{"id=19999", "again=19999"}));
    reader.SwitchSection(QStringLiteral("Shop 18998"));
    EXPECT_EQ(reader.EntryLines(), QStringList{"id=18998"});
    // None of the three headers is spelled this way, yet the lookup finds the section, with its
    // entries in file order.
    reader.SwitchSection(QStringLiteral("ÄRGER Σ"));
    EXPECT_EQ(reader.EntryLines(), (QStringList{"a=1", "b=2", "c=3"}));
    reader.SwitchSection(QStringLiteral("\U00010428 deseret"));
    EXPECT_EQ(reader.EntryLines(), (QStringList{"f=6", "g=7"}));
}

// A file without sections whose name does not end in ".properties" keeps its
// backslashes as written (Windows paths), takes the key to the first "=" or
// ":", else to the first blank, and still joins lines ending with a backslash.
TEST(IniReader, PlainFileWithoutSectionsKeepsBackslashes) {
    // The value of share ends in two backslashes, which do not continue the line, so "my key" is
    // an entry of its own. The value of list ends in one, so b joins it without the blanks in
    // front: "a,b".
    const QByteArray text =
        "; settings\r\ndir=C:\\temp\\new\r\nshare = \\\\server\\\\\r\nmy key = x\r\nPort 22\r\n"
        "bare\r\n! note\r\nlist=a,\\\r\n   b\r\nname\\u00e9=y\r\n";
    testsupport::TempDir dir;
    const QString conf = dir.File(QStringLiteral("settings.conf"));
    testsupport::WriteBytes(conf, text);
    TIniReader reader;
    reader.InitFile(conf);
    const TRecord r = ReadRecord(reader);
    // "my key" is cut at "=", not at its blank; the blank separates only where a line has neither
    // "=" nor ":", as in "Port 22". The lines starting with ";" and "!" are comments.
    EXPECT_EQ(r.Names, (QStringList{"dir", "share", "my key", "Port", "bare", "list", "name\\u00e9"}));
    EXPECT_EQ(r.Values, (QStringList{"C:\\temp\\new", "\\\\server\\\\", "x", "22", "", "a,b", "y"}));

    // The same lines in a ".properties" file are read with Java's escapes.
    const QString props = dir.File(QStringLiteral("settings.PROPERTIES"));
    testsupport::WriteBytes(props, text);
    TIniReader escaped;
    escaped.InitFile(props);
    const TRecord p = ReadRecord(escaped);
    // Java's rules take ";" for a key, since only "#" and "!" start comments, and end a key at the
    // first blank, so "my key = x" becomes my with "key = x". The kind is found whatever the case
    // of the file's ending.
    EXPECT_EQ(p.Names, (QStringList{";", "dir", "share", "my", "Port", "bare", "list", QStringLiteral("name\u00e9")}));
    // The single backslashes in the expected path are meant: "\t" and "\n" in the file are
    // decoded, giving C:, tab, emp, line feed, ew.
    EXPECT_EQ(p.Values, (QStringList{"settings", "C:\temp\new", "\\server\\", "key = x", "22", "", "a,b", "y"}));
}

// Lines that no rule reads are named with their numbers; a malformed "\u"
// escape is kept as written and named.
TEST(IniReader, UnreadLinesAreNoted) {
    QList<IniText::TNote> notes;
    const auto sections =
        IniText::ReadSections({"top=1", "  more", "[s]", "=x", "[b] junk", "ok=1", ": y", "[t] ; fine", "z", "[open"},
                              IniText::TKind::Plain, notes);
    // The three are s, b and t. The header with text after it still opens its section, so ok=1
    // lands in b, while "[open" opens none. Section s is kept although its only line was not read.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].Entries.size(), 0);
    EXPECT_EQ(sections[1].Name, QStringLiteral("b"));
    EXPECT_EQ(sections[1].Entries.size(), 1);
    EXPECT_EQ(sections[2].Name, QStringLiteral("t"));
    ASSERT_EQ(notes.size(), 5);
    EXPECT_EQ(notes[0].Line, 1);
    EXPECT_EQ(notes[0].Text, QStringLiteral("stands before the first section and is not read: top=1"));
    EXPECT_EQ(notes[1].Line, 4);
    EXPECT_EQ(notes[1].Text, QStringLiteral("has no key and is not read: =x"));
    EXPECT_EQ(notes[2].Line, 5);
    EXPECT_EQ(notes[2].Text, QStringLiteral("holds text after its section header, which is not read: [b] junk"));
    EXPECT_EQ(notes[3].Line, 7);
    EXPECT_EQ(notes[4].Text, QStringLiteral("is neither a section header nor an entry and is not read: [open"));

    // The same list takes the notes of the next call, so it is emptied for the count below to
    // concern that call alone.
    notes.clear();
    const auto entries = IniText::ReadProperties({"a=1", "b=\\u00zz \\", "  \\u12", "c=\\u0041"}, true, notes);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].Value, QStringLiteral("\\u00zz \\u12"));
    EXPECT_EQ(entries[2].Value, QStringLiteral("A"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].Line, 2);
    EXPECT_EQ(notes[0].Text, QStringLiteral("holds a malformed \\uxxxx escape, kept as written: b=\\u00zz \\u12"));
}
