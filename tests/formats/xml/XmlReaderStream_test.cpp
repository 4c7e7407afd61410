// Records read as a stream give the same columns, rows and faults as the
// whole document; what the stream cannot follow loads the whole document.
#include <QList>
#include <functional>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReader.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "XmlTable.h"

namespace xmlstream {

using xmltest::TTable;

// Compares the two ways TXmlReader can read a file, as a stream and as a whole parsed document,
// and expects the same table from both. Cases() builds the inputs from generated records; Read()
// runs one input in the chosen mode, and the first test compares the results field by field. The
// later tests drive a reader by hand to check moves between rows, a sample followed by a
// conversion, a file rewritten during use, and nesting that is too deep. The mode is chosen by an
// environment variable shared by the whole process, so it has to be set before a reader is opened
// and removed afterwards.
struct TCase {
    const char* Name;
    QByteArray Xml;
    // A path of element names in angle brackets, joined by '|', from the root down to the record.
    QString DataItem;
    int Sublevel = 1;
    // Empty in the cases that name no path below the record; otherwise such a path, as in
    // "lines/line" or "ls.l".
    QString RecordOn;
    // The mode expected when streaming is switched on, not a request: it is compared with what the
    // reader reports.
    bool Streams = true;
};

// Sets the variable to "0" for the stream and to "off" for the whole document, then reads
// everything into a table. An exception from the reader leaves before the variable is removed, so
// a caller that expects one has to remove it itself.
TTable Read(const QString& file, const TCase& c, bool stream) {
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
    // Callers use one file name for input after input, so a document kept from an earlier read
    // must not answer for this one.
    TXmlDocCache::Clear();
    TXmlReader r;
    r.InitFile(file);
    r.DataItem = c.DataItem;
    r.Sublevel = c.Sublevel;
    r.RecordOn = c.RecordOn;
    const TTable t = xmltest::ReadTable(r);
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
    return t;
}

// Joins record(0) to record(count - 1) in order; a count of 0 gives an empty array, which one case
// uses for a container without records.
QByteArray Records(int count, const std::function<QByteArray(int)>& record) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += record(i);
    return out;
}

// Makes record i with a shape that depends on i, so that columns come and go between rows. Record
// 4 has no amount because 4 % 4 is 0, record 2 has the amount 2.5, and record 13 is the first with
// <late>. The entity e in the name is declared only if the caller puts a DOCTYPE in front, and
// several cases leave it undeclared.
QByteArray Plain(int i) {
    QByteArray r = "  <rec id=\"" + QByteArray::number(i) + "\" kind='k&amp;" + QByteArray::number(i % 3) + "'>\n";
    r += "    <name> name &e; " + QByteArray::number(i) + " </name>\n";
    if (i % 4)
        r += "    <amount>" + QByteArray::number(i * 1.25) + "</amount>\n";
    r += "    <note><![CDATA[a <b> " + QByteArray::number(i) + "]]></note>\n";
    if (i > 12)
        r += "    <late>only after the sample</late>\n";
    r += "  </rec>\n";
    // Records 0, 5, 10 and so on are followed by a comment, another element and loose text, so the
    // reader has to step over content between records.
    if (i % 5 == 0)
        r += "  <!-- between -->\n  <other>x</other>\n  stray text\n";
    return r;
}

// Declared ahead because Cases() calls it before its definition; the default arguments stand here
// and may not be repeated there.
TCase Case(const char* name, const QByteArray& xml, const char* dataItem, int sublevel = 1, const char* recordOn = "",
           bool streams = true);

QList<TCase> Cases() {
    const QByteArray head = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY e \"ent\">]>\n";
    QList<TCase> cases;
    cases.append(Case("plain", head + "<root a=\"1\">\n" + Records(40, Plain) + "</root>\n", "<root>|<rec>"));
    // The path says <x> although the root is ROOT, and <Rec> although the records are REC and rec.
    // The test wants rows from this case, so neither the root's name nor the letter case may
    // prevent a match.
    cases.append(Case("names in other case",
                      head + "<ROOT>" +
                          Records(30,
                                  [](int i) {
                                      return i % 2 ? "<REC v='" + QByteArray::number(i) + "'/>"
                                                   : "<rec v='" + QByteArray::number(i) + "'/>";
                                  }) +
                          "</ROOT>",
                      "<x>|<Rec>"));
    cases.append(Case("record on, two levels",
                      "<root>" +
                          Records(30,
                                  [](int i) {
                                      QByteArray r = "<order no='" + QByteArray::number(i) + "'><who><n>N" +
                                                     QByteArray::number(i) + "</n><c>C</c></who><lines>";
                                      // Orders hold 0, 1 or 2 lines in turn, so the path in
                                      // RecordOn also meets orders where it finds nothing. Order 5
                                      // has two lines, with q 0 and 5.
                                      for (int k = 0; k < i % 3; ++k)
                                          r += "<line n='" + QByteArray::number(k) + "'><q>" +
                                               QByteArray::number(k * i) + "</q></line>";
                                      return r + "</lines></order>";
                                  }) +
                          "</root>",
                      "<root>|<order>", 2, "lines/line"));
    // A second <b> holds a further record after the first <b> has closed; the stream has to treat
    // it just as the whole document does.
    cases.append(Case("deeper path, first match wins",
                      "<a><meta m='1'/><b>" + Records(25, Plain) + "</b><b><rec id='no'/></b></a>", "<a>|<b>|<rec>"));
    // The input ends inside <name>, after twenty complete records, so rows and faults must agree
    // even where the end tags are missing.
    cases.append(Case("truncated inside a record", head + "<root>" + Records(20, Plain) + "<rec id='last'><name>cut",
                      "<root>|<rec>"));
    cases.append(
        Case("end tag mismatch in a record",
             head + "<root>" + Records(15, Plain) + "<rec id='bad'><name>x</nam></rec>" + Records(5, Plain) + "</root>",
             "<root>|<rec>"));
    cases.append(Case("long values",
                      "<root>" +
                          Records(12,
                                  [](int i) {
                                      // Each value differs in length and letter: record 0 holds
                                      // 70000 times 'a', record 1 holds 70001 times 'b'. A value
                                      // cut short or mixed with its neighbour would therefore
                                      // show.
                                      return "<rec id='" + QByteArray::number(i) + "'><v>" +
                                             QByteArray(70000 + i, char('a' + i % 26)) + "</v></rec>";
                                  }) +
                          "</root>",
                      "<root>|<rec>"));
    // Columns found by name: prefixes, names in other case or beyond ASCII,
    // names first seen after the sample, many children, repeats below the
    // record, mixed content, references and broken bytes.
    cases.append(Case("namespaces",
                      "<ns:root xmlns:ns='urn:a'>" +
                          Records(25,
                                  [](int i) {
                                      // The children x:v, v and X:V differ only in prefix or
                                      // letter case, which tests how columns are told apart by
                                      // name.
                                      return "<ns:rec ns:id='" + QByteArray::number(i) + "' xmlns:x='urn:x'><x:v>" +
                                             QByteArray::number(i) + "</x:v><v>plain</v><X:V>upper</X:V></ns:rec>";
                                  }) +
                          "</ns:root>",
                      "<ns:root>|<ns:rec>"));
    cases.append(Case("names by case, beyond ASCII and late",
                      "<root>" +
                          Records(30,
                                  [](int i) {
                                      // After the sample "nAmE" is a new text that answers to "Name".
                                      const QByteArray name = i > 14 ? "nAmE" : "Name";
                                      QByteArray r = "<rec \u00C4t='" + QByteArray::number(i) + "'><" + name + ">a" +
                                                     QByteArray::number(i) + "</" + name + "><NAME>b</NAME>";
                                      r += i % 2 ? "<\u00DCber>c</\u00DCber>" : "<\u00FCber>d</\u00FCber>";
                                      // Record 15 is the first to hold these, and it has both
                                      // <late0> and <Late0>, two spellings that differ only in
                                      // case. Records 16 and 17 bring in <late1> and <late2>.
                                      if (i > 14)
                                          r += "<late" + QByteArray::number(i % 3) + ">l</late" +
                                               QByteArray::number(i % 3) + "><Late0>L</Late0>";
                                      return r + "</rec>";
                                  }) +
                          "</root>",
                      "<root>|<rec>"));
    cases.append(Case("many children and repeats below the record",
                      "<root>" +
                          Records(12,
                                  [](int i) {
                                      QByteArray r = "<rec><list>";
                                      // The 520 values stay distinct across records, since k is
                                      // below 1000: record 2 runs from 2000 to 2519. An item put
                                      // under the wrong record would be visible.
                                      for (int k = 0; k < 520; ++k)
                                          r += "<i>" + QByteArray::number(i * 1000 + k) + "</i>";
                                      r += "<I>last</I><j>j</j></list><few><f>1</f><f>2</f><F>3</F></few>";
                                      return r + "<deep><d><e>" + QByteArray::number(i) + "</e></d></deep></rec>";
                                  }) +
                          "</root>",
                      "<root>|<rec>", 3));
    cases.append(Case("mixed content, references and CDATA",
                      head + "<root>" +
                          Records(20,
                                  [](int i) {
                                      // By the rules of XML the attribute reads as é<ent and <c>
                                      // as xAent, so character references, a predefined entity and
                                      // a declared one all meet inside single values.
                                      return "<rec a='&#233;&lt;&e;'>lead <b>bold " + QByteArray::number(i) +
                                             "</b> tail &amp; <![CDATA[<cd>]]><c>x&#x41;&e;</c>\r\n more</rec>";
                                  }) +
                          "</root>",
                      "<root>|<rec>"));
    cases.append(Case("record on with dots",
                      "<root>" +
                          Records(20,
                                  [](int i) {
                                      return "<o n='" + QByteArray::number(i) + "'><ls><l q='" +
                                             QByteArray::number(i % 4) + "'/><l q='x'><w>" + QByteArray::number(i) +
                                             "</w></l></ls></o>";
                                  }) +
                          "</root>",
                      "<root>|<o>", 2, "ls.l"));
    // The byte FF never occurs in UTF-8, C3 is followed by '(' instead of a continuation byte, and
    // E2 82 lacks its third byte. Fifteen sound records come first.
    cases.append(Case("bytes that are not UTF-8 in a later record",
                      "<root>" + Records(15, Plain) + "<rec id='\xFF'><name>a\xC3(b\xE2\x82</name></rec>" +
                          Records(3, Plain) + "</root>",
                      "<root>|<rec>"));
    // Fewer records than the sample: the document whole, unless elements beside
    // them were freed on the way (then the few rows come from the stream).
    cases.append(Case("fewer records than the sample and other elements", "<root>" + Records(5, Plain) + "</root>",
                      "<root>|<rec>"));
    // Contrast with the case above, which also has five records: Plain(0) adds an <other> element
    // there, while here the root holds nothing but records.
    cases.append(
        Case("fewer records than the sample alone",
             "<root>" + Records(5, [](int i) { return "<rec id='" + QByteArray::number(i) + "'/>"; }) + "</root>",
             "<root>|<rec>", 1, "", false));
    cases.append(Case("no record among other elements", "<root>" + Records(30, Plain) + "</root>", "<root>|<none>"));
    // Every element the path names holds records, between other elements.
    cases.append(Case("records in every container",
                      head + "<shop><info>i</info>" +
                          Records(6,
                                  [](int d) {
                                      // The containers hold 0, 1, 2, 3, 4 and 5 records, so the
                                      // first is empty, and <DEPT> adds four more under a name in
                                      // other case.
                                      return "<dept n='" + QByteArray::number(d) + "'>" + Records(d, Plain) +
                                             "<other>o</other></dept><x/>";
                                  }) +
                          "<DEPT>" + Records(4, Plain) + "</DEPT></shop>",
                      "<shop>|<dept>|<rec>"));
    // Attributes and text never stand for an element: these stream too.
    cases.append(Case("container attribute named like the record", "<root rec='attr'>" + Records(20, Plain) + "</root>",
                      "<root>|<rec>"));
    cases.append(
        Case("path named by an attribute first", "<a b='x'><b>" + Records(20, Plain) + "</b></a>", "<a>|<b>|<rec>"));
    cases.append(
        Case("records named like text nodes",
             "<root>" + Records(20, [](int i) { return "<CharData>" + QByteArray::number(i) + "</CharData> text "; }) +
                 "</root>",
             "<root>|<CharData>"));
    return cases;
}

TCase Case(const char* name, const QByteArray& xml, const char* dataItem, int sublevel, const char* recordOn,
           bool streams) {
    return TCase{name, xml, QString::fromUtf8(dataItem), sublevel, QString::fromUtf8(recordOn), streams};
}

TEST(XmlReaderStream, SameColumnsRowsAndFaultsAsTheWholeDocument) {
    testsupport::TempDir dir;
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.File(QStringLiteral("in.xml"));
        testsupport::WriteBytes(file, c.Xml);
        const TTable whole = Read(file, c, false);
        const TTable stream = Read(file, c, true);
        // Without these two checks the comparison could pass by reading the same way twice.
        EXPECT_FALSE(whole.Streamed);
        EXPECT_EQ(stream.Streamed, c.Streams);
        EXPECT_EQ(stream.Columns, whole.Columns);
        EXPECT_EQ(stream.Rows, whole.Rows);
        EXPECT_EQ(stream.Faults, whole.Faults);
        EXPECT_EQ(stream.Total, whole.Total);
        EXPECT_EQ(whole.Rows.isEmpty(), c.DataItem.contains(QLatin1String("<none>")));
        // Without a temporary folder to keep the rows in, a second pass makes them.
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.File(QStringLiteral("missing")).toUtf8());
        const TTable again = Read(file, c, true);
        // A null value means the variable was not set at all, which is different from set but
        // empty, so it is removed again in that case.
        tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
        EXPECT_EQ(again.Columns, whole.Columns);
        EXPECT_EQ(again.Rows, whole.Rows);
        EXPECT_EQ(again.Faults, whole.Faults);
    }
}

TEST(XmlReaderStream, GotoIndexMovesBothWays) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("in.xml"));
    testsupport::WriteBytes(file, "<root>" + Records(2000, Plain) + "</root>");
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", "0");
    TXmlDocCache::Clear();
    TXmlReader r;
    r.InitFile(file);
    r.DataItem = QStringLiteral("<root>|<rec>");
    r.Open();
    // An estimated total serves as the sign that the reader streams; the moves below are meant to
    // be tested in that mode.
    ASSERT_TRUE(r.IsTotalEstimated());
    const int id = r.ColumnNames().indexOf(QStringLiteral("id"));
    // Forward, back, to the last record, then back to the first.
    for (int index : {1500, 3, 1999, 0}) {
        r.GotoIndex(index);
        ASSERT_TRUE(r.HasMore());
        // Records after the thirteenth hold "late", a column like the others.
        const QString refused = testsupport::ExceptionMessage([&] { r.Next(); });
        EXPECT_EQ(refused, QStringLiteral("(no exception)"));
        // Plain writes its own index as the id, so after GotoIndex(1500) the next row must hold
        // "1500".
        EXPECT_EQ(r.GetColumnValue(id), QString::number(index));
    }
    EXPECT_EQ(r.GetTotalRows(), 2000);
    r.Close();
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
}

// A conversion reads its sample first, then every record: both stream and
// nothing is kept in the document cache.
TEST(XmlReaderStream, SampleThenConversionBothStream) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("in.xml"));
    testsupport::WriteBytes(file, "<!DOCTYPE root [<!ENTITY e \"ent\">]><root>" + Records(2000, Plain) + "</root>");
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", "0");
    TXmlDocCache::Clear();
    TXmlReader r;
    r.InitFile(file);
    r.DataItem = QStringLiteral("<root>|<rec>");
    r.OpenForPreview(10);
    EXPECT_TRUE(r.IsTotalEstimated());
    bool estimated = false;
    // The total must reach beyond the ten sample rows, since progress is measured against the file
    // and not against the sample.
    EXPECT_GT(r.GetProgressTotal(estimated), 10);
    EXPECT_TRUE(estimated);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(r.HasMore());
        r.Next();
    }
    r.Close();
    r.Open();
    EXPECT_TRUE(r.IsTotalEstimated());
    int rows = 0;
    int refused = 0;
    while (r.HasMore()) {
        // Counts a refused row instead of ending the loop, so that one failure does not hide the
        // number of rows read.
        refused += testsupport::ExceptionMessage([&] { r.Next(); }) != QStringLiteral("(no exception)");
        ++rows;
    }
    EXPECT_EQ(rows, 2000);
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(r.TakeSourceFaults().isEmpty());
    r.Close();
    // Loading the whole document would have left an entry in the cache, which was cleared at the
    // start.
    EXPECT_EQ(TXmlDocCache::Count(), 0);
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
}

// The pass that names the columns makes the rows as well: within one open
// the file is not read again, not even by a step back, so every row holds
// what that read found although the file is rewritten meanwhile (same size
// and time, other values; more records than a stream queues). A later open
// reuses that read only while the file is the one read: the conversion after
// its sample reads the file rewritten in between anew (it once gave the
// sample's values of a file rewritten with its size and time put back).
TEST(XmlReaderStream, RowsComeFromTheReadOfTheFileAsItIs) {
    // One scenario: BeforeRewrite runs on the first content, the file is then rewritten if Rewrite
    // is set, and AfterRewrite runs before the rows are read and checked against Mark.
    struct TStep {
        const char* Name;
        std::function<void(TXmlReader&)> BeforeRewrite;
        std::function<void(TXmlReader&)> AfterRewrite;  // leaves the reader before its first row
        bool Rewrite;
        char Mark;  // of the values the rows hold
    };
    auto readSome = [](TXmlReader& r, int count) {
        for (int i = 0; i < count && r.HasMore(); ++i)
            r.Next();
    };
    // Mark is 'b' only where the file is opened again after being rewritten; a step back inside
    // one open must still give 'a'.
    const QList<TStep> steps{
        {"one open", [](TXmlReader& r) { r.Open(); }, [](TXmlReader&) {}, true, 'a'},
        {"sample, then the conversion",
         [&](TXmlReader& r) {
             r.OpenForPreview(10);
             readSome(r, 10);
             r.Close();
         },
         [](TXmlReader& r) { r.Open(); }, true, 'b'},
        {"a step back",
         [&](TXmlReader& r) {
             r.Open();
             readSome(r, 1500);
         },
         [](TXmlReader& r) { r.GotoIndex(0); }, true, 'a'},
        {"sample, then the conversion of the file unchanged",
         [&](TXmlReader& r) {
             r.OpenForPreview(10);
             readSome(r, 10);
             r.Close();
         },
         [](TXmlReader& r) { r.Open(); }, false, 'a'},
    };
    // Record 7 holds "a7" or "b7" depending on the mark. As the mark is one byte, both versions
    // have the same size and differ only in their values.
    auto file = [](char mark) {
        return "<root>" +
               Records(20000,
                       [mark](int i) {
                           return "<rec id='" + QByteArray::number(i) + "'><v>" + mark + QByteArray::number(i) +
                                  "</v></rec>\n";
                       }) +
               "</root>";
    };
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("in.xml"));
    qputenv("QUORLANE_XML_STREAM_MIN_BYTES", "0");
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        // Every step starts from the 'a' content with an empty cache and a new reader, so nothing
        // carries over from the step before.
        testsupport::WriteBytes(path, file('a'));
        TXmlDocCache::Clear();
        TXmlReader r;
        r.InitFile(path);
        r.DataItem = QStringLiteral("<root>|<rec>");
        step.BeforeRewrite(r);
        if (step.Rewrite)
            testsupport::RewriteKeepingTime(path, file('b'));
        step.AfterRewrite(r);
        ASSERT_TRUE(r.IsTotalEstimated());
        const int v = r.ColumnNames().indexOf(QStringLiteral("v"));
        int rows = 0;
        const QStringList other = testsupport::ValuesNotMarked(r, v, QLatin1Char(step.Mark), rows);
        EXPECT_EQ(rows, 20000);
        // At most three wrong values are compared, which keeps a failure message short when
        // thousands of rows are wrong.
        EXPECT_EQ(other.mid(0, 3), QStringList());
        r.Close();
    }
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
}

// The whole document refuses such a file before the first row; the stream
// raises the same message when it reaches the place.
TEST(XmlReaderStream, NestingTooDeepInALaterRecordRaisesNamingTheFile) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("deep.xml"));
    // Six hundred good records come first. The 3300 bytes of 'x' then become 1100 nested <d> tags,
    // which are left unclosed.
    testsupport::WriteBytes(file, "<root>" + Records(600, Plain) + "<rec>" +
                                      QByteArray(1100 * 3, 'x').replace("xxx", "<d>") + "</rec></root>");
    // The XML stays empty because the file is already written and Read takes only the path,
    // sublevel and record settings from the case.
    const TCase c = Case("deep", QByteArray(), "<root>|<rec>");
    const QString whole = testsupport::ExceptionMessage([&] { Read(file, c, false); });
    const QString stream = testsupport::ExceptionMessage([&] { Read(file, c, true); });
    EXPECT_TRUE(whole.startsWith(QStringLiteral("File \"") + file + QStringLiteral("\": XML nesting is deeper")))
        << whole.toStdString();
    EXPECT_EQ(stream, whole);
    // Both reads end in an exception, which skips the removal inside Read, so the variable is
    // removed here for the tests that follow.
    qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
}

}  // namespace xmlstream
