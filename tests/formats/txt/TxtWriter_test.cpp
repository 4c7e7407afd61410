/*
 * Checks the bytes a delimited text writer puts into its file: quoting, delimiters, line breaks,
 * encodings, numeric columns, long values and file names with date macros. A writer is configured
 * first, then BeforeWork starts the output, each record runs through BeginRow, SetValue or
 * SetValueUtf8, and Write, and AfterWork finishes the file before it is read. Most tests compare
 * exact bytes; others let Python's csv module parse the file, which gives a second opinion on
 * whether the records can be read back. Several tests run short and long values, or text and UTF-8
 * bytes, against the same expectation, since these take different routes through the writer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "common/src/base/UException.h"
#include "framework/core/UTimeUtil.h"
#include "formats/txt/UTxtWriter.h"
#include "support/TestSupport.h"

namespace {

using Configure = std::function<void(TTxtWriter&)>;

// Writes the rows through a fresh writer and returns the file's bytes.
QByteArray WriteRows(const QString& path, const Configure& configure, const QStringList& columns,
                     const QList<QStringList>& rows) {
    // A new writer for each call keeps the settings of one case from reaching the next.
    TTxtWriter w;
    w.SetFileName(path);
    w.SetColumnNames(columns);
    w.SetSourceColumnNames(columns);
    // Runs after the column names are set, so a case may override them, and before BeforeWork, so
    // the header and the encoding mark follow the case's settings.
    configure(w);
    w.BeforeWork();
    for (const QStringList& row : rows) {
        w.BeginRow();
        // The row's own size sets the limit, not the number of columns, so a case can pass too few
        // or too many values.
        for (int i = 0; i < row.size(); ++i)
            w.SetValue(i, row[i]);
        w.Write();
    }
    // The output has to be finished before the bytes are read back.
    w.AfterWork();
    return testsupport::ReadBytes(path);
}

// Reads a delimited file with python3's csv module; one JSON array per record.
}  // namespace

// The cases also show the defaults where nothing is set: a comma as delimiter, UTF-8, and line
// breaks replaced by blanks. A column that got no value is written empty and without quotes, so
// one value for two columns gives "1", and then the line end. Surplus values are still written.
TEST(TxtWriter, RecordLines) {
    struct Case {
        const char* Name;
        Configure Setup;
        QStringList Values;
        QByteArray Expected;
    };
    // Values are given raw and the expected bytes include the closing CR LF. A quote inside a
    // value is doubled: b"c becomes "b""c". When breaks are replaced, CR LF counts as one break
    // but two line feeds as two, so "d\r\ne\n\nf" turns into "d e  f".
    const Case cases[] = {
        {"tab and double quote",
         [](TTxtWriter& w) {
             w.SetDelimiter("TAB");
             w.SetQuote("\"");
         },
         {"a", "b\"c", "x\r\ny"},
         "\"a\"\t\"b\"\"c\"\t\"x y\"\r\n"},
        {"single quote doubled", [](TTxtWriter& w) { w.SetQuoteChar('\''); }, {"O'Neil", "x"}, "'O''Neil','x'\r\n"},
        {"double quote kept under single quote",
         [](TTxtWriter& w) { w.SetQuote("'"); },
         {"say \"hi\""},
         "'say \"hi\"',\r\n"},
        {"empty quote", [](TTxtWriter& w) { w.SetQuote(""); }, {"a\r\nb", "c\"d"}, "a b,c\"d\r\n"},
        {"line breaks kept",
         [](TTxtWriter& w) {
             w.SetQuote("\"");
             w.SetReplaceCRLF(false);
         },
         {"a\r\nb", "c"},
         "\"a\r\nb\",\"c\"\r\n"},
        {"LF and CR kept",
         [](TTxtWriter& w) {
             w.SetQuote("\"");
             w.SetReplaceCRLF(false);
         },
         {"a\nb", "c\rd"},
         "\"a\nb\",\"c\rd\"\r\n"},
        {"each line break one blank",
         [](TTxtWriter& w) { w.SetQuote("\""); },
         {"a\nb", "c\rd\r\ne\n\nf"},
         "\"a b\",\"c d e  f\"\r\n"},
        {"whitespace and trailing",
         [](TTxtWriter& w) {
             w.SetDelimiter("WHITESPACE");
             w.SetTrailing(true);
         },
         {"a", "b"},
         "a b \r\n"},
        {"several delimiter characters",
         [](TTxtWriter& w) {
             w.SetDelimiter("||");
             w.SetQuote("\"");
         },
         {"a", "b"},
         "\"a\"||\"b\"\r\n"},
        {"more values than columns",
         [](TTxtWriter& w) { w.SetQuote("\""); },
         {"1", "2", "3", "4"},
         "\"1\",\"2\",\"3\",\"4\"\r\n"},
        {"fewer values than columns", [](TTxtWriter& w) { w.SetQuote("\""); }, {"1"}, "\"1\",\r\n"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same path is used again for each case, so the comparison also depends on the writer
        // replacing an existing file.
        EXPECT_EQ(WriteRows(dir.File("out.txt"), c.Setup, {"c1", "c2"}, {c.Values}), c.Expected);
    }
}

// An empty value that was set is written as a pair of quotes, unlike a column that was not set,
// which stays bare. A quote text of two characters is doubled as a unit: a'b stays as it is, while
// a''b gets four.
TEST(TxtWriter, PlainAndSpecialValuesSideBySide) {
    struct Case {
        const char* Name;
        Configure Setup;
        QStringList Values;
        QByteArray Expected;
    };
    // A high surrogate with no low one after it. UTF-8 has no form for it, and "?" is written in
    // its place.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    // One character outside the basic plane, which takes two UTF-16 units and four UTF-8 bytes.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The UTF-16 case passes its length because the bytes contain zeros, which would otherwise end
    // the literal: 2 bytes of mark and 11 units of 2 bytes make 24.
    const Case cases[] = {
        {"non-ASCII and a pair",
         [](TTxtWriter& w) { w.SetQuote("\""); },
         {QString::fromUtf8("\xC3\xA9\xE6\x9D\xB1"), pair},
         "\"\xC3\xA9\xE6\x9D\xB1\",\"\xF0\x9F\x98\x80\"\r\n"},
        {"lone surrogate", [](TTxtWriter& w) { w.SetQuote("\""); }, {lone, "b"}, "\"?x\",\"b\"\r\n"},
        {"delimiter inside a quoted value", [](TTxtWriter& w) { w.SetQuote("\""); }, {"a,b", ""}, "\"a,b\",\"\"\r\n"},
        {"quote at both ends", [](TTxtWriter& w) { w.SetQuote("\""); }, {"\"x\"", "y"}, "\"\"\"x\"\"\",\"y\"\r\n"},
        {"lone line feed replaced", [](TTxtWriter& w) { w.SetQuote("\""); }, {"a\nb", "c\r"}, "\"a b\",\"c \"\r\n"},
        {"tab unquoted",
         [](TTxtWriter& w) {
             w.SetDelimiter("TAB");
             w.SetQuote("");
         },
         {"a,b", "\"c\""},
         "a,b\t\"c\"\r\n"},
        {"several quote characters",
         [](TTxtWriter& w) { w.SetQuote("''"); },
         {"a'b", "a''b"},
         "''a'b'',''a''''b''\r\n"},
        {"UTF-16 with quotes",
         [](TTxtWriter& w) {
             w.SetQuote("\"");
             w.SetEncodingName("Unicode");
         },
         {"a\"", "b"},
         QByteArray("\xFF\xFE\"\0a\0\"\0\"\0\"\0,\0\"\0b\0\"\0\r\0\n\0", 24)},
        {"ANSI with quotes",
         [](TTxtWriter& w) {
             w.SetQuote("\"");
             w.SetEncodingName("ANSI");
         },
         {QString::fromUtf8("\xE2\x82\xAC"), "b\""},
         "\"\x80\",\"b\"\"\"\r\n"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WriteRows(dir.File("out.txt"), c.Setup, {"c1", "c2"}, {c.Values}), c.Expected);
    }
}

// The plain route looks at four UTF-16 units at a time: a delimiter, quote or
// line break, a non-ASCII character, a pair or a lone surrogate at the edges
// of those words (and in short values and tails) must give what the general
// rules give, in every output encoding.
TEST(TxtWriter, SpecialUnitsAtWordEdges) {
    // The expected bytes are built here by plain string replacement, independently of the writer,
    // and compared for each pairing of setting and encoding.
    struct Setting {
        const char* Name;
        QString Delimiter, Quote;
        bool ReplaceCRLF;
    };
    const Setting settings[] = {
        {"comma, double quote", ",", "\"", true},
        {"tab, no quote", "\t", "", true},
        {"semicolon, single quote, breaks kept", ";", "'", false},
        {"non-ASCII delimiter", QString(QChar(0xA7)), "\"", true},
        {"non-ASCII quote", "|", QString(QChar(0xAB)), true},
    };
    struct Encoding {
        const char* Name;
        QByteArray Mark;
        std::function<QByteArray(const QString&)> Encode;
    };
    // Splits each unit into two bytes in the wanted order: 0x6771 becomes 67 71 for big endian and
    // 71 67 for little endian. Surrogates are passed on one by one, so a lone one keeps its value
    // in UTF-16 output, unlike in UTF-8.
    const auto utf16 = [](bool big) {
        return [big](const QString& text) {
            QByteArray out;
            for (QChar c : text) {
                const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                out += big ? hi : lo;
                out += big ? lo : hi;
            }
            return out;
        };
    };
    // Mark holds the bytes at the start of the file and Encode covers the text after it. Latin-1
    // can stand in for the ANSI code page because the two differ just in 0x80 to 0x9F, and no
    // character used here falls in that range.
    const Encoding encodings[] = {
        {"UTF-8", {}, [](const QString& text) { return text.toUtf8(); }},
        {"UTF-8 + BOM", "\xEF\xBB\xBF", [](const QString& text) { return text.toUtf8(); }},
        {"Unicode", "\xFF\xFE", utf16(false)},
        {"Unicode Big Endian", "\xFE\xFF", utf16(true)},
        {"ANSI", {}, [](const QString& text) { return text.toLatin1(); }},
    };
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString base = QStringLiteral("abcdefghijklmnopq");  // 17 units: four words and a tail
    // The value with the piece in place of the units from at on.
    const auto at = [&](qsizetype index, const QString& piece) {
        // The total length stays the same, so the units after the piece keep their places. For
        // index 3 and CR LF the result is "abc", the break and "fghijklmnopq": 3 + 2 + 12 = 17
        // units.
        return base.left(index) + piece + base.mid(index + piece.size());
    };
    for (const Setting& s : settings) {
        QStringList specials = {s.Delimiter,
                                QStringLiteral("\r"),
                                QStringLiteral("\n"),
                                QStringLiteral("\r\n"),
                                QString(QChar(0xE9)),
                                QString(QChar(0x6771)),
                                pair,
                                QString(QChar(0xD800)),
                                QString(QChar(0xDC00))};
        // An empty quote would add nothing but repeats of the empty and the unchanged base value.
        if (!s.Quote.isEmpty())
            specials << s.Quote;
        // Lengths 0, 1 and 3 stay below one word, 4 and 8 fill whole words, and 5 and 17 leave a
        // tail of one unit.
        QStringList values = {QString(),
                              QStringLiteral("a"),
                              QStringLiteral("abc"),
                              QStringLiteral("abcd"),
                              QStringLiteral("abcde"),
                              QStringLiteral("abcdefgh"),
                              base};
        for (const QString& special : specials) {
            // Positions 3 and 4 lie on either side of the first word edge, 7 and 8 of the second,
            // 15 and 16 of the last, with 16 being the tail. A piece of two units fits at 15 but
            // not at 16, where it would end at 18, past the 17 units of the base.
            values << special;
            for (qsizetype index : {0, 3, 4, 7, 8, 9, 15, 16})
                if (index + special.size() <= base.size())
                    values << at(index, special);
        }
        for (const Encoding& e : encodings) {
            // The round trip through Latin-1 below changes a value that holds a character outside
            // it, such as U+6771 or a surrogate, and this marks the encoding for which such values
            // are left out.
            const bool ansi = QByteArrayView(e.Name) == "ANSI";
            QList<QStringList> rows;
            QByteArray expected = e.Mark;
            for (const QString& value : std::as_const(values)) {
                // ANSI refuses what its code page cannot hold; no quote refuses the delimiter.
                if (ansi && QString::fromLatin1(value.toLatin1()) != value)
                    continue;
                // Without a quote, a delimiter or a kept line break in the value could not be told
                // from the end of the field. When breaks are replaced they do no harm, and just
                // the delimiter matters.
                const bool breaks =
                    value.contains(s.Delimiter) || (!s.ReplaceCRLF && (value.contains(u'\r') || value.contains(u'\n')));
                if (s.Quote.isEmpty() && breaks)
                    continue;
                QString field = value;
                if (!s.Quote.isEmpty())
                    field.replace(s.Quote, s.Quote + s.Quote);
                if (s.ReplaceCRLF) {
                    // CR LF has to go first: were the single characters replaced before it, one
                    // break would give two blanks.
                    field.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                    field.replace(u'\r', u' ');
                    field.replace(u'\n', u' ');
                }
                // The fixed second value shows that the writer picks up correctly after the
                // special one: a lost or doubled unit at the end of the first field would shift
                // the delimiter and the "z".
                rows.append({value, QStringLiteral("z")});
                expected += e.Encode(s.Quote + field + s.Quote + s.Delimiter + s.Quote + QStringLiteral("z") + s.Quote +
                                     QStringLiteral("\r\n"));
            }
            // Names both the setting and the encoding, because the comparison below covers a whole
            // file and would not tell them itself.
            SCOPED_TRACE(std::string(s.Name) + " / " + e.Name);
            testsupport::TempDir dir;
            EXPECT_EQ(WriteRows(
                          dir.File("edges.txt"),
                          [&](TTxtWriter& w) {
                              w.SetDelimiter(s.Delimiter);
                              w.SetQuote(s.Quote);
                              w.SetReplaceCRLF(s.ReplaceCRLF);
                              w.SetEncodingName(e.Name);
                          },
                          {"c1", "c2"}, rows),
                      expected);
        }
    }
}

// The last column is set before the first and the middle one not at all, yet the record comes out
// in column order with an empty middle field: "x",,"0". The 40000 records add up to 548890 bytes,
// enough to make the writer pass its output on in more than one piece.
TEST(TxtWriter, ValuesSetOutOfOrderAndOutputOfManyPieces) {
    testsupport::TempDir dir;
    TTxtWriter w;
    w.SetFileName(dir.File("many.csv"));
    w.SetColumnNames({"a", "b", "c"});
    w.SetQuote("\"");
    w.BeforeWork();
    QByteArray expected;
    for (int i = 0; i < 40000; ++i) {
        w.BeginRow();
        w.SetValue(2, QString::number(i));
        w.SetValue(0, QStringLiteral("x"));
        w.Write();
        expected += "\"x\",,\"" + QByteArray::number(i) + "\"\r\n";
    }
    w.AfterWork();
    EXPECT_EQ(testsupport::ReadBytes(dir.File("many.csv")), expected);
}

// The field type decides about the quotes, not the look of the value: "7" is quoted in the string
// column, while 42 and 1.5 stay bare in the integer and float columns. The trailing delimiter
// follows the last value.
TEST(TxtWriter, BareNumbersByFieldType) {
    testsupport::TempDir dir;
    TTxtWriter w;
    w.SetFileName(dir.File("n.csv"));
    w.SetQuote("\"");
    w.SetQuoteNumbers(false);
    w.SetTrailing(true);
    w.InitBySource("t", {"id", "name", "price"},
                   {{"id", ftInteger}, {"name", ftString}, {"price", ftFloat}, {"", ftInteger}});
    EXPECT_EQ(w.FieldTypes().value(""), ftInteger);  // a column without a name has its type too
    // Output names set after InitBySource change the names alone; the columns keep the field types
    // they got from the source.
    w.SetColumnNames({"ID", "NAME", "PRICE"});
    w.BeforeWork();
    w.BeginRow();
    w.SetValue(0, "42");
    w.SetValue(1, "7");
    w.SetValue(2, "1.5");
    w.Write();
    w.AfterWork();
    EXPECT_EQ(testsupport::ReadBytes(dir.File("n.csv")), QByteArray("42,\"7\",1.5,\r\n"));
}

// A numeric column's value is bare only while nothing in it needs quoting:
// a quote or a line break to replace gets the same treatment as in a text
// column, short or long, given as text or as UTF-8 bytes.
TEST(TxtWriter, NumericColumnQuotesWhatWouldBreakTheRecord) {
    // 71680 characters, above the 64K units from which values are written in pieces, so the last
    // two values test the same rules on the long route.
    const QString longTail = QString(70 * 1024, u'9');
    const QStringList values = {"12\"3", "4\n5", "6\r\n7", "8,9", "10", "1\n" + longTail, "2\"" + longTail};
    testsupport::TempDir dir;
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8 bytes" : "text");
        const QString path = dir.File(utf8 ? "b.csv" : "t.csv");
        TTxtWriter w;
        w.SetFileName(path);
        w.SetQuote("\"");
        w.SetQuoteNumbers(false);
        w.InitBySource("t", {"n", "s"}, {{"n", ftInteger}, {"s", ftString}});
        w.SetColumnNames({"n", "s"});
        w.BeforeWork();
        for (const QString& value : values) {
            w.BeginRow();
            const QByteArray bytes = value.toUtf8();
            // SetValueUtf8 returns false when it does not take the bytes, and the value must then
            // be given as text. Without this fallback the column would stay unset.
            if (!utf8 || !w.SetValueUtf8(0, bytes))
                w.SetValue(0, value);
            // The same value goes into the text column, so that both columns must read back alike.
            w.SetValue(1, value);
            w.Write();
        }
        w.AfterWork();
        const QList<QStringList> records = testsupport::PythonCsvRecords(path);
        // Fatal, because the loop below indexes the records by the position of the value.
        ASSERT_EQ(records.size(), values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            QString expected = values[i];
            // The default replacement of breaks applies to the numeric column too, with CR LF
            // replaced before the single characters so that it gives one blank.
            expected.replace("\r\n", " ").replace(u'\n', u' ').replace(u'\r', u' ');
            EXPECT_EQ(records[i], (QStringList{expected, expected})) << i;
        }
        // Guards against quoting in two places: the numeric column must match the text column
        // beside it, with a single pair of outer quotes and the inner quote doubled once.
        EXPECT_TRUE(testsupport::ReadBytes(path).startsWith("\"12\"\"3\",\"12\"\"3\"\r\n")) << "quoted once";
        EXPECT_TRUE(testsupport::ReadBytes(path).contains("\r\n10,\"10\"\r\n")) << "a number stays bare";
    }
}

// Replacing line breaks is on by default, yet it does not touch the header: the name "a\nb" keeps
// its line feed, where a value would get a blank. With no rows the file consists of the header
// line alone.
TEST(TxtWriter, HeaderNamesDoubleTheQuoteButKeepLineBreaks) {
    testsupport::TempDir dir;
    const QByteArray bytes = WriteRows(dir.File("h.csv"),
                                       [](TTxtWriter& w) {
                                           w.SetQuote("'");
                                           w.SetHeader(true);
                                       },
                                       {"O'Neil", "a\nb"}, {});
    EXPECT_EQ(bytes, QByteArray("'O''Neil','a\nb'\r\n"));
}

// Encoding names are matched without regard to case. The mark is written once, before the header,
// and not repeated for the record. The two UTF-16 cases give their length because of the zero
// bytes: 2 for the mark and 6 units of 2 bytes make 14.
TEST(TxtWriter, Encodings) {
    struct Case {
        const char* Name;
        QByteArray Expected;
    };
    // Header "é" and one record "€" with no quoting.
    const Case cases[] = {
        {"ANSI", QByteArray("\xE9\r\n\x80\r\n")},
        {"ansi", QByteArray("\xE9\r\n\x80\r\n")},
        {"UTF-8", QByteArray("\xC3\xA9\r\n\xE2\x82\xAC\r\n")},
        {"UTF-8 + BOM", QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n\xE2\x82\xAC\r\n")},
        {"Unicode", QByteArray("\xFF\xFE\xE9\x00\r\x00\n\x00\xAC\x20\r\x00\n\x00", 14)},
        {"unicode big endian", QByteArray("\xFE\xFF\x00\xE9\x00\r\x00\n\x20\xAC\x00\r\x00\n", 14)},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WriteRows(dir.File("e.txt"),
                            [&](TTxtWriter& w) {
                                w.SetEncodingName(c.Name);
                                w.SetHeader(true);
                            },
                            {QString::fromUtf8("é")}, {{QString::fromUtf8("€")}}),
                  c.Expected);
    }
}

// "Auto Detect" is a choice for reading and has no meaning for output, so the writer refuses it
// along with empty and misspelt names. The error comes from the setter, before any file is opened.
TEST(TxtWriter, UnknownEncodingRaises) {
    TTxtWriter w;
    for (const char* name : {"", "UTF16", "Auto Detect"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(w.SetEncodingName(name), Exception);
    }
}

// Without a header, rows or an encoding mark there is nothing to write, and the result is a file
// of zero bytes.
TEST(TxtWriter, EmptyAnsiOutputIsEmptyFile) {
    testsupport::TempDir dir;
    EXPECT_EQ(WriteRows(dir.File("empty.txt"), [](TTxtWriter& w) { w.SetEncodingName("ANSI"); }, {"a"}, {}),
              QByteArray());
}

// ANSI output never puts '?' in place of a character its code page cannot
// hold: the value raises, naming the column and the character, and the
// record is not written; the records around it are.
TEST(TxtWriter, AnsiRefusesCharactersTheCodePageCannotHold) {
    testsupport::TempDir dir;
    const QString path = dir.File("ansi.csv");
    TTxtWriter w;
    w.SetFileName(path);
    w.SetColumnNames({"id", "name"});
    w.SetSourceColumnNames({"id", "name"});
    w.SetQuote("\"");
    w.SetEncodingName("ANSI");
    w.BeforeWork();
    // The texts are UTF-16 literals so that a lone surrogate can be written down, which a UTF-8
    // literal could not hold.
    struct Case {
        const char16_t* Value;
        const char16_t* Character;  // nullptr: the value is written
    };
    // The euro sign passes because windows-1252 has it at 0x80. In the second value none of the
    // three characters fits, and the message names the first. A surrogate pair is reported as one
    // character: D83D DE00 stands for 0x10000 + 0xF400 + 0x200 = U+1F600.
    const Case cases[] = {
        {u"Z\u00f6e \u00e9t\u00e9 \u20ac", nullptr},
        {u"\u674e\u5c0f\u9f8d", u"the character \"\u674e\" (U+674E)"},
        {u"\u00e9 \u0141ukasz", u"the character \"\u0141\" (U+0141)"},
        {u"a\xD83D\xDE00", u"the character \"\xD83D\xDE00\" (U+1F600)"},
        {u"lone \xDC00", u"the character \"\" (U+DC00)"},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf16(c.Value);
        SCOPED_TRACE(value.toStdString());
        // Starting the next record drops what a refused one had left behind: its first column was
        // already set to "1" but must not show up in the file.
        w.BeginRow();
        w.SetValue(0, "1");
        if (!c.Character) {
            w.SetValue(1, value);
            w.Write();
            continue;
        }
        // The column number in the message counts from zero, so column 1 is the second one,
        // "name".
        EXPECT_EQ(testsupport::ExceptionMessage([&] { w.SetValue(1, value); }),
                  QStringLiteral("The value of column 1 [name] holds ") + QString::fromUtf16(c.Character) +
                      QStringLiteral(", which the encoding windows-1252 cannot hold."));
    }
    w.AfterWork();
    // The literal is split after \xF6 because the "e" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("\"1\",\"Z\xF6"
                                                       "e \xE9t\xE9 \x80\"\r\n"));
}

// The value '' under the single quote is the hardest one: each of its quotes is doubled and the
// outer pair added, which makes six in a row that must read back as two.
TEST(TxtWriter, PythonCsvReadsWhatWasWritten) {
    const QList<QStringList> rows = {
        {"O'Neil", "say \"hi\"", "a,b;c"},
        {QString::fromUtf8("Zoë €"), "line1\nline2", ""},
        {"''", "\"\"", "  spaced  "},
    };
    struct Case {
        const char* Name;
        QString Delimiter, Quote, Encoding, PyEncoding;
    };
    // The Python codecs deal with the mark: utf-8-sig drops it, and utf-16 takes the byte order
    // from it, so the same codec name serves both orders.
    const Case cases[] = {
        {"single quote, comma, UTF-8 + BOM", ",", "'", "UTF-8 + BOM", "utf-8-sig"},
        {"double quote, semicolon, Unicode", ";", "\"", "Unicode", "utf-16"},
        {"single quote, tab, big endian", "\t", "'", "Unicode Big Endian", "utf-16"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.File("round.csv");
        WriteRows(
            path,
            [&](TTxtWriter& w) {
                w.SetDelimiterText(c.Delimiter);
                w.SetQuote(c.Quote);
                w.SetHeader(true);
                // One of the values holds a line feed, which must come back unchanged.
                w.SetReplaceCRLF(false);
                w.SetEncodingName(c.Encoding);
            },
            {"name", "O'Col", "x\"y"}, rows);
        QList<QStringList> expected = {{"name", "O'Col", "x\"y"}};
        expected += rows;
        EXPECT_EQ(testsupport::PythonCsvRecords(path, c.Delimiter, c.Quote, c.PyEncoding), expected);
    }
}

// Python's csv reader is the system's Python, not the first python3 on PATH.
TEST(TxtWriter, PythonReaderIsTheSystemPython) {
    testsupport::TempDir dir;
    const QString fake = dir.File("python3");
    testsupport::WriteBytes(fake, "#!/bin/sh\nexit 3\n");
    // Without the execute permission a search of PATH would pass over the fake, and the test would
    // prove nothing.
    QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
    const QString path = dir.File("plain.csv");
    testsupport::WriteBytes(path, "a,b\n1,2\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.Path()) + ':' + oldPath);
    QList<QStringList> got;
    // Catches an exception here so that the next line still runs; otherwise the changed PATH would
    // stay in the process for later tests.
    EXPECT_NO_THROW(got = testsupport::PythonCsvRecords(path));
    qputenv("PATH", oldPath);
    EXPECT_EQ(got, (QList<QStringList>{{"a", "b"}, {"1", "2"}}));
}

// Values of 64K UTF-16 units and more are written straight into the output
// in pieces: the bytes are those of short values, read back by Python's csv.
TEST(TxtWriter, LongValuesWrittenInPieces) {
    // Takes two UTF-16 units. After 65535 letters its halves have the indexes 65535 and 65536, on
    // either side of the 65536 boundary.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // A pair straddling the first piece's end, non-ASCII text, and the quote
    // and line breaks in the middle of long values.
    const QString straddling = QString(65535, QLatin1Char('a')) + emoji + QString(70000, QChar(0xE9));
    const QString quoted =
        QString(40000, QLatin1Char('q')) + QStringLiteral("say \"hi\"\r\n") + QString(40000, QChar(0x6771));
    // The CR is unit 65535 and the LF unit 65536, so a writer that handled the pieces separately
    // would turn this one break into two blanks.
    const QString lineBreaks = QString(65535, QLatin1Char('l')) + QStringLiteral("\r\nx\ry\n\"") + emoji;
    // Long values stand first, in the middle and last, next to short and empty ones, so the change
    // between the two routes is tested in both directions within a record.
    const QList<QStringList> rows = {
        {straddling, "short", quoted},
        {"s", lineBreaks, ""},
        {QString(300000, QLatin1Char('z')), straddling, lineBreaks},
    };
    struct Case {
        const char* Name;
        QString Encoding, PyEncoding;
        bool ReplaceCRLF;
    };
    const Case cases[] = {
        {"UTF-8, line breaks kept", "UTF-8", "utf-8-sig", false},
        {"UTF-8, line breaks replaced", "UTF-8 + BOM", "utf-8-sig", true},
        {"Unicode", "Unicode", "utf-16", false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.File("long.csv");
        WriteRows(
            path,
            [&](TTxtWriter& w) {
                w.SetQuote("\"");
                w.SetHeader(true);
                w.SetReplaceCRLF(c.ReplaceCRLF);
                w.SetEncodingName(c.Encoding);
            },
            {"a", "b", "c"}, rows);
        QList<QStringList> expected = {{"a", "b", "c"}};
        // The row is taken by value because the replacement below edits it, while the original
        // rows are needed for the next case.
        for (QStringList row : rows) {
            if (c.ReplaceCRLF)
                for (QString& value : row)
                    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                        .replace(u'\r', u' ')
                        .replace(u'\n', u' ');
            expected += row;
        }
        EXPECT_EQ(testsupport::PythonCsvRecords(path, ",", "\"", c.PyEncoding), expected);
    }
    // The exact bytes: a long number left bare beside a long quoted text.
    TTxtWriter w;
    // Python's csv would read a bare and a quoted number alike, so this part compares bytes. The
    // second record has a short text, which shows that a long value leaves nothing behind for the
    // next one.
    w.SetFileName(dir.File("bare.csv"));
    w.SetQuote("\"");
    w.SetQuoteNumbers(false);
    w.InitBySource("t", {"n", "s"}, {{"n", ftInteger}, {"s", ftString}});
    w.SetColumnNames({"n", "s"});
    w.BeforeWork();
    for (int i = 0; i < 2; ++i) {
        w.BeginRow();
        w.SetValue(0, QString(80000, QLatin1Char('7')));
        w.SetValue(1, i == 0 ? straddling : QStringLiteral("x"));
        w.Write();
    }
    w.AfterWork();
    EXPECT_EQ(testsupport::ReadBytes(dir.File("bare.csv")),
              QByteArray(80000, '7') + ",\"" + straddling.toUtf8() + "\"\r\n" + QByteArray(80000, '7') + ",\"x\"\r\n");
}

// Long values given as UTF-8 bytes are written as SetValue writes their text:
// quotes and line breaks at the edges of the 64 KiB pieces, characters of two
// to four bytes across them, long numbers left bare and values that raise.
TEST(TxtWriter, LongUtf8ValuesAsTheirText) {
    // One byte less than 64 KiB, so whatever is appended starts on the last byte of the first
    // piece and, if longer than one byte, runs over into the second.
    const QByteArray piece(65535, 'a');
    const QByteArray emoji("\xF0\x9F\x98\x80");
    // The runs of 65534 and 65533 letters move the start of the multi-byte character, so that its
    // bytes fall on both sides of the boundary. The last value is short on purpose and has to be
    // refused by SetValueUtf8.
    const QList<QByteArray> values = {
        piece + "\"" + piece + "\"\"" + piece,                                 // quotes at a piece's end
        piece + "\r\n" + piece + "\r" + piece + "\n\r\n\n" + "end",            // CR LF across a piece's end
        QByteArray(65534, 'b') + emoji + QByteArray(70000, 'c') + "\xC3\xA9",  // a pair across
        QByteArray(65533, 'd') + "\xE6\x9D\xB1" + "," + piece + ",",           // delimiters, three bytes across
        QByteArray(200000, '7'),                                               // a long number
        piece + "'" + emoji + "\t" + piece,                                    // the other quote and delimiter
        "short,\"value\"\r\n",                                                 // not long: the usual way
    };
    struct Case {
        const char* Name;
        Configure Setup;
    };
    const Case cases[] = {
        {"quote, line breaks replaced", [](TTxtWriter& w) { w.SetQuote("\""); }},
        {"quote, line breaks kept",
         [](TTxtWriter& w) {
             w.SetQuote("\"");
             w.SetReplaceCRLF(false);
         }},
        {"bare numbers, trailing, BOM",
         [](TTxtWriter& w) {
             w.SetQuote("'");
             w.SetQuoteNumbers(false);
             w.SetTrailing(true);
             w.SetEncodingName("UTF-8 + BOM");
         }},
        {"tab, no quote",
         [](TTxtWriter& w) {
             w.SetDelimiter("TAB");
             w.SetQuote("");
         }},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each value in a record of its own beside a short one, written as the
        // converter does (the bytes first, the text where they are refused),
        // then as text alone.
        auto write = [&](const QString& path, bool bytes) {
            TTxtWriter w;
            w.SetFileName(path);
            w.InitBySource("t", {"n", "s"}, {{"n", ftInteger}, {"s", ftString}});
            w.SetColumnNames({"n", "s"});
            // Applied after InitBySource and the column names but before BeforeWork, when the
            // settings must be complete.
            c.Setup(w);
            w.BeforeWork();
            // Collects the column for a value taken as bytes and -1 for a value that raised. In
            // the text run just the -1 entries can occur.
            QList<int> taken;
            for (const QByteArray& value : values)
                for (int column = 0; column < 2; ++column) {
                    // Each value is written twice, once in the numeric and once in the string
                    // column, as the two follow different quoting rules. The neighbour is set
                    // first, so for column 0 the values also arrive out of order.
                    w.BeginRow();
                    w.SetValue(1 - column, "x");
                    try {
                        if (bytes && w.SetValueUtf8(column, value))
                            taken << column;
                        else
                            w.SetValue(column, QString::fromUtf8(value));
                        w.Write();
                    } catch (const Exception&) {
                        taken << -1;  // raised: the record is not written
                    }
                }
            w.AfterWork();
            // The bytes are read after AfterWork and returned with the log of what happened, so
            // the two runs can be compared in both respects.
            return std::make_pair(testsupport::ReadBytes(path), taken);
        };
        const auto [text, raisedText] = write(dir.File("text.csv"), false);
        const auto [bytes, taken] = write(dir.File("bytes.csv"), true);
        EXPECT_EQ(bytes, text);
        // Every long value took the bytes' way unless the text's way raises.
        EXPECT_EQ(taken.count(-1), raisedText.count(-1));
        // Six of the seven values are long and each goes into two columns, which makes 12 values
        // to be taken as bytes, less those that raise. With the tab as delimiter and no quote, the
        // value that holds a tab raises in both columns, which leaves 10.
        EXPECT_EQ(taken.size() - taken.count(-1), 2 * (values.size() - 1) - raisedText.count(-1));
    }
}

TEST(TxtWriter, DateMacrosInFileName) {
    // Month, day, hour, minute and second all have one digit, so the results show the padding with
    // zeros: 20240305 and 070809.
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9));
    struct Case {
        const char* In;
        const char* Out;
    };
    // Macros are matched without regard to case and may occur more than once. "mm" is the month
    // and "mi" the minute. A name between # signs that is no macro stays as it is, signs included.
    const Case cases[] = {
        {"data_#yyyy##mm##dd#.csv", "data_20240305.csv"},
        {"#YYYY#-#Mm#-#dD#_#hh##mi##ss#_#yyyy#", "2024-03-05_070809_2024"},
        {"plain.csv", "plain.csv"},
        {"#other#.csv", "#other#.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandDateMacros(c.In, moment), QString(c.Out)) << c.In;

    testsupport::TempDir dir;
    TTxtWriter w;
    // The moment is passed in, so the expected name does not depend on the day the test runs. The
    // folders out/sub do not exist yet and have to be made by the writer.
    w.SetFileName(dir.File("out/sub/data_#yyyy##mm##dd#.csv"), moment);
    // FileName() keeps the name as it was given, macros included; the file on disk and the
    // description use the expanded one.
    EXPECT_EQ(w.FileName(), dir.File("out/sub/data_#yyyy##mm##dd#.csv"));
    w.BeforeWork();
    w.AfterWork();
    EXPECT_TRUE(QFileInfo::exists(dir.File("out/sub/data_20240305.csv")));
    // Lists the whole folder to make sure that no second file is left there, neither one with the
    // unexpanded name nor a temporary one.
    EXPECT_EQ(QDir(dir.File("out/sub")).entryList(QDir::Files), QStringList{"data_20240305.csv"});
    EXPECT_EQ(w.GetDescriptionText(), "To File: " + dir.File("out/sub/data_20240305.csv"));
}
