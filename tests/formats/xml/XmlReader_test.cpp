// The XML record reader: which elements are records, which columns they give,
// and how RecordOn repeats them.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/src/xml/UXmlDocument.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReader.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "XmlTable.h"

namespace {

using xmltest::TTable;

// Each call makes its own reader, so no setting carries over between reads. By default one level
// below the record is opened and each record gives one row. The settings are in place before
// ReadTable, because the reader has not been opened yet.
TTable Read(const QString& file, const QString& dataItem, int sublevel = 1, const QString& recordOn = QString()) {
    TXmlReader r;
    r.InitFile(file);
    r.DataItem = dataItem;
    r.Sublevel = sublevel;
    r.RecordOn = recordOn;
    return xmltest::ReadTable(r);
}

QString Data(const char* name) { return testsupport::DataPath(QStringLiteral("xml/") + QLatin1String(name)); }

}  // namespace

// Columns are gathered over all records, and each row is filled to that full width. Only the first
// item has a kind, a lang and more than one c; the other two hold empty strings there. A single c
// goes to the first column of its name, so the second item leaves c_2 and c_3 empty.
TEST(XmlReader, RecordsOfTheDataItem) {
    const TTable t = Read(Data("records_with_repeats.xml"), QStringLiteral("<root>|<item>"));
    // c stands three times: numbered columns; b's attribute below its path
    EXPECT_EQ(t.Columns, (QStringList{"id", "kind", "a", "b/lang", "b", "c", "c_2", "c_3"}));
    ASSERT_EQ(t.Rows.size(), 3);
    EXPECT_EQ(t.Total, 3);
    EXPECT_EQ(t.Rows[0], (QStringList{"1", "fruit", "A1", "en", "B1", "C1a", "C1b", "C1c"}));
    EXPECT_EQ(t.Rows[1], (QStringList{"2", "", "A2", "", "B2", "C2", "", ""}));
    EXPECT_EQ(t.Rows[2], (QStringList{"3", "", "A3", "", "", "", "", ""}));
}

// The first segment may be any name, and the last one matches item although it is written in
// capitals, so names are compared without regard to case.
TEST(XmlReader, TheRootSegmentIsNotCompared) {
    EXPECT_EQ(Read(Data("records_with_repeats.xml"), QStringLiteral("<anything>|<ITEM>")).Rows.size(), 3);
}

// Blanks, tabs and line ends around the whole path are dropped before the segments are taken. If
// they stayed, the last segment would carry a trailing CR LF and could not equal the expected tag.
TEST(XmlReader, DataItemIsTrimmedBeforeItIsCut) {
    struct TCase {
        const char* DataItem;
        const char* RecordTag;
    };
    for (const TCase& c : {TCase{"<root>|<item>", "<item>"}, TCase{" <root>|<item>\r\n", "<item>"},
                           TCase{"\t<root>|<item>  ", "<item>"}}) {
        SCOPED_TRACE(c.DataItem);
        TXmlReader r;
        r.InitFile(Data("records_with_repeats.xml"));
        r.DataItem = QString::fromLatin1(c.DataItem);
        r.Open();
        EXPECT_EQ(r.RecordTag(), QLatin1String(c.RecordTag));
        EXPECT_EQ(r.GetTotalRows(), 3);
    }
}

// Without a path the root itself is the record, so the document gives one row and the record tag
// is an empty pair of brackets.
TEST(XmlReader, EmptyDataItemReadsTheRootAsOneRecord) {
    TXmlReader r;
    r.InitFile(Data("records_with_repeats.xml"));
    r.Open();
    EXPECT_EQ(r.RecordTag(), "<>");
    EXPECT_EQ(r.GetTotalRows(), 1);
    // The items hold child elements below the one level: their attributes are
    // columns, their content is XML, each item numbered and its attributes
    // beside it.
    EXPECT_EQ(r.ColumnNames(),
              (QStringList{"version", "item/id", "item/kind", "item", "item_2/id", "item_2", "item_3/id", "item_3"}));
    ASSERT_TRUE(r.HasMore());
    r.Next();
    // Column numbers start at 0, so 3 is item and 7 is item_3. The value is the markup between the
    // item's tags, without the item element itself. Next has to be called before the first value
    // is read.
    EXPECT_EQ(r.GetColumnValue(3), "<a>A1</a><b lang=\"en\">B1</b><c>C1a</c><c>C1b</c><c>C1c</c>");
    EXPECT_EQ(r.GetColumnValue(7), "<a>A3</a>");
}

// The children between the first and the last of one name give columns; the
// name that stands twice gets a second, numbered column.
TEST(XmlReader, ChildrenBetweenFirstAndLastOfOneNameAreKept) {
    // Columns stand in the order in which they are first met: x, y, z, then the second x. In the
    // second record 4 is the second x, so it goes to x_2 and does not overwrite the 1.
    const TTable t = Read(Data("first_and_last_child_share_a_name.xml"), QStringLiteral("<root>|<rec>"));
    EXPECT_EQ(t.Columns, (QStringList{"x", "y", "z", "x_2"}));
    EXPECT_EQ(t.Rows[0], (QStringList{"first", "Y", "Z", "last"}));
    EXPECT_EQ(t.Rows[1], (QStringList{"1", "2", "3", "4"}));
}

TEST(XmlReader, SublevelsAndInnerPaths) {
    const TTable one = Read(Data("nested_lists.xml"), QStringLiteral("<catalog>|<list>|<item>"));
    // the items of every list, in file order; an item's own text beside its sub-element
    EXPECT_EQ(one.Columns, (QStringList{"item", "sub"}));
    EXPECT_EQ(one.Rows, (QList<QStringList>{{"1", "s1"}, {"2", "s2"}, {"3", ""}}));
    const TTable lists = Read(Data("nested_lists.xml"), QStringLiteral("<catalog>|<list>"), 2);
    // With two levels the sub of each item gets a column too. Occurrences are counted per path
    // within the record: the second sub is the second of item/sub and so becomes item/sub_2, not
    // item_2/sub.
    EXPECT_EQ(lists.Columns, (QStringList{"name", "item", "item/sub", "item_2", "item/sub_2"}));
    EXPECT_EQ(lists.Rows[0], (QStringList{"one", "1", "s1", "2", "s2"}));
    EXPECT_EQ(lists.Rows[1], (QStringList{"two", "3", "", "", ""}));
    // One level: an item with a sub-element gives its content as XML.
    const TTable flat = Read(Data("nested_lists.xml"), QStringLiteral("<catalog>|<list>"), 1);
    EXPECT_EQ(flat.Columns, (QStringList{"name", "item", "item_2"}));
    EXPECT_EQ(flat.Rows[0], (QStringList{"one", "1<sub>s1</sub>", "2<sub>s2</sub>"}));
    EXPECT_EQ(flat.Rows[1], (QStringList{"two", "3", ""}));
}

// RecordOn is a path below the record, and each element found there makes a row. Values outside it
// are repeated: A and Ann stand in row 0 with p1 and again in row 2 with p3. The line columns need
// no numbers, since a row holds one line.
TEST(XmlReader, RecordOnRepeatsEachRecordWithItsOwnValues) {
    const TTable t =
        Read(Data("orders_with_lines.xml"), QStringLiteral("<orders>|<order>"), 2, QStringLiteral("lines/line"));
    EXPECT_EQ(t.Columns, (QStringList{"no", "customer", "lines/line/sku", "lines/line/qty"}));
    EXPECT_EQ(t.Total, 5);  // three lines, one order without lines, one line
    ASSERT_EQ(t.Rows.size(), 5);
    EXPECT_EQ(t.Rows[0], (QStringList{"A", "Ann", "p1", "1"}));
    EXPECT_EQ(t.Rows[2], (QStringList{"A", "Ann", "p3", "3"}));
    // an order without lines: its own values, empty line values
    EXPECT_EQ(t.Rows[3], (QStringList{"B", "Bob", "", ""}));
    EXPECT_EQ(t.Rows[4], (QStringList{"C", "Cid", "p9", "9"}));
}

// A reader opened again reads the file as it is then, though it was replaced
// with its size and time as they were (it once kept the document of its first
// open).
TEST(XmlReader, AReaderOpenedAgainReadsTheFileAsItIs) {
    testsupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("r.xml"));
    // This content and the one written later have the same length, old against new and one against
    // two, so the size cannot show the change.
    testsupport::WriteBytes(file, "<root><r><v>old</v></r><r><v>one</v></r></root>");
    TXmlDocCache::Clear();
    TXmlReader r;
    r.InitFile(file);
    r.DataItem = QStringLiteral("<root>|<r>");
    EXPECT_EQ(xmltest::ReadTable(r).Rows, (QList<QStringList>{{"old"}, {"one"}}));
    const QDateTime modified = QFileInfo(file).lastModified();
    testsupport::WriteBytes(file, "<root><r><v>new</v></r><r><v>two</v></r></root>");
    QFile f(file);
    // setFileTime needs an open file, and ReadWrite opens it without cutting its content. With the
    // earlier time put back, neither size nor time tells the two contents apart.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(xmltest::ReadTable(r).Rows, (QList<QStringList>{{"new"}, {"two"}}));
}

// The index counts repeated rows, not orders: 0 to 2 are the lines of A, 3 is B, 4 is C. GotoIndex
// stops before the row, so Next is still needed to reach its values. The path is written with a
// dot here and finds the same lines as with a slash.
TEST(XmlReader, GotoIndexStartsAtAnyRow) {
    TXmlReader r;
    r.InitFile(Data("orders_with_lines.xml"));
    r.DataItem = QStringLiteral("<orders>|<order>");
    r.Sublevel = 2;
    r.RecordOn = QStringLiteral("lines.line");
    r.Open();
    r.GotoIndex(3);
    ASSERT_TRUE(r.HasMore());
    r.Next();
    EXPECT_EQ(r.GetColumnValue(0), "B");
    EXPECT_EQ(r.GetColumnValue(2), "");
    r.Next();
    EXPECT_EQ(r.GetColumnValue(2), "p9");
    EXPECT_FALSE(r.HasMore());
}

// The repeated paths follow an empty first entry. lines/line is listed because one order has three
// lines; sku and qty are not, although they come back with each line.
TEST(XmlReader, RepeatedNamesAndCandidates) {
    TXmlReader r;
    r.InitFile(Data("orders_with_lines.xml"));
    r.DataItem = QStringLiteral("<orders>|<order>");
    r.Sublevel = 3;
    r.Open();
    EXPECT_EQ(r.RepeatedNames(), (QStringList{"", "lines/line"}));
    // The candidates are the names of the children of the element the path ends at, so the path is
    // cut back to the root. order is listed once although the file has three.
    r.DataItem = QStringLiteral("<orders>");
    r.FillRecordTagCandidates();
    EXPECT_EQ(r.RecordTagCandidates(), (QStringList{"order"}));
    r.ReadRootName();
    EXPECT_EQ(r.RootName(), "orders");
}

// A name missing in the middle of the path is an error, and the message gives the segment, the
// element searched and the whole path. A last name that matches nothing is not: XmlShapes expects
// no rows and no columns for it.
TEST(XmlReader, PathsThatNameNothingAndFilesThatAreNotXml) {
    TXmlReader r;
    r.InitFile(Data("nested_lists.xml"));
    r.DataItem = QStringLiteral("<catalog>|<nothing>|<item>");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { r.Open(); }),
              "Node \"nothing\" does not exist in \"catalog\" (data item <catalog>|<nothing>|<item>)");
    testsupport::TempDir dir;
    const QString text = dir.File(QStringLiteral("plain.xml"));
    testsupport::WriteBytes(text, "just text, no markup\n");
    TXmlReader p;
    p.InitFile(text);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { p.Open(); }),
              QStringLiteral("File \"") + text + QStringLiteral("\" maybe not a valid XML file."));
}

// A file that breaks off does not make Open throw. The rows are still given, and the parser's
// complaint is kept aside for TakeSourceFaults, which empties its list, so a second call returns
// nothing.
TEST(XmlReader, TruncatedFileGivesItsRecordsAndReportsTheFault) {
    TXmlReader r;
    r.InitFile(Data("truncated_after_two_records.xml"));
    r.DataItem = QStringLiteral("<root>|<item>");
    r.Open();
    EXPECT_EQ(r.GetTotalRows(), 3);
    const QStringList faults = r.TakeSourceFaults();
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_TRUE(faults.first().contains(QStringLiteral("stream terminated prematurely")))
        << faults.first().toStdString();
    EXPECT_TRUE(r.TakeSourceFaults().isEmpty());
}

// Four bytes are the least an XML document can have: an empty element with a one-letter name. With
// no data item it is the record, and with neither attributes nor children it still gives one
// column, named after itself.
TEST(XmlReader, FourByteFile) {
    const TTable t = Read(Data("four_bytes.xml"), QString());
    EXPECT_EQ(t.Columns, (QStringList{"r"}));
    EXPECT_EQ(t.Rows.size(), 1);
}

// The declaration, both comments and the doctype are passed over, and the x in the doctype is not
// taken for the root. The data element is left unclosed, so the name has to be found without
// parsing the text to its end.
TEST(XmlReader, RootNameFromTheText) {
    testsupport::TempDir dir;
    const QString f = dir.File(QStringLiteral("r.xml"));
    testsupport::WriteBytes(
        f, "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE x [<!ENTITY e 'v'>]>\n<!-- d -->\n<data a='1'>");
    EXPECT_EQ(ReadXmlRootName(f), "data");
}

// The children a walk samples: the first of each name, wherever the others
// stand, below a few children and below many.
TEST(XmlReader, SampledChildrenGiveEveryNameOnce) {
    testsupport::TempDir dir;
    const QString few = dir.File(QStringLiteral("few.xml"));
    testsupport::WriteBytes(few, "<root><rec><x>1</x><y>2</y><X>3</X><z>4</z></rec><other/><rec><x>5</x></rec></root>");
    QByteArray many = "<root>";
    // Every third child is a q: 0 and 1 are p, 2 is q, 3 is p again, which gives the columns p,
    // p_2, q, p_3. The name last stands behind all 600, so a walk that looked only at the first
    // children would miss it.
    for (int i = 0; i < 600; ++i)
        many += i % 3 == 2 ? "<q>" + QByteArray::number(i) + "</q>" : "<p>" + QByteArray::number(i) + "</p>";
    many += "<last>end</last></root>";
    const QString big = dir.File(QStringLiteral("many.xml"));
    testsupport::WriteBytes(big, many);

    TXmlReader r;
    r.InitFile(few);
    r.DataItem = QStringLiteral("<root>");
    r.FillRecordTagCandidates();
    EXPECT_EQ(r.RecordTagCandidates(), (QStringList{"rec", "other"}));
    const TTable t = Read(few, QStringLiteral("<root>|<rec>"));
    // x and X are one name: the second gets a numbered column.
    EXPECT_EQ(t.Columns, (QStringList{"x", "y", "x_2", "z"}));
    EXPECT_EQ(t.Rows, (QList<QStringList>{{"1", "2", "3", "4"}, {"5", "", "", ""}}));

    TXmlReader m;
    m.InitFile(big);
    m.DataItem = QStringLiteral("<root>");
    m.FillRecordTagCandidates();
    EXPECT_EQ(m.RecordTagCandidates(), (QStringList{"p", "q", "last"}));
    const TTable whole = Read(big, QStringLiteral("<root>"));
    // One record of many p and q: a column for each value, in file order.
    ASSERT_EQ(whole.Columns.size(), 601);
    EXPECT_EQ(whole.Columns.mid(0, 4), (QStringList{"p", "p_2", "q", "p_3"}));
    EXPECT_EQ(whole.Columns.last(), "last");
    QStringList values;
    for (int i = 0; i < 600; ++i)
        values << QString::number(i);
    EXPECT_EQ(whole.Rows, (QList<QStringList>{values + QStringList{"end"}}));
}

// Values that found no place once: an element or attribute first met after
// the first records, an attribute and an element of one name, names differing
// only in case (at the record's level and below), a name standing more than
// once. Each has a column; whole or as a stream alike.
TEST(XmlReader, EveryValueHasAColumn) {
    // Puts count fillers between the first and last records. replace() changes the array it is
    // called on, so each round works on a copy of the filler.
    const auto records = [](const QByteArray& first, const QByteArray& filler, int count, const QByteArray& last) {
        QByteArray xml = "<root>" + first;
        for (int i = 0; i < count; ++i)
            xml += QByteArray(filler).replace("#", QByteArray::number(i));
        return xml + last + "</root>";
    };
    // Ten records have an id alone; code and note appear in the eleventh. Their columns therefore
    // stand after id, although the attribute code comes before the id element in that record, and
    // earlier rows hold empty strings there.
    QList<QStringList> lateRows;
    for (int i = 0; i < 10; ++i)
        lateRows << QStringList{QString::number(i), "", ""};
    lateRows << QStringList{"10", "A", "important"} << QStringList{"11", "", ""};
    const struct {
        const char* Name;
        QByteArray Xml;
        int Sublevel;
        QString RecordOn;
        QStringList Columns;
        QList<QStringList> Rows;  // the first rows
    } cases[] = {
        {"names after the sample",
         records("", "<r><id>#</id></r>", 10, "<r code=\"A\"><id>10</id><note>important</note></r><r><id>11</id></r>"),
         1,
         {},
         {"id", "code", "note"},
         lateRows},
        {"attribute and element of one name",
         records("<r id=\"A1\"><id>1</id></r>", "<r id=\"A#\"/>", 11, ""),
         1,
         {},
         {"id", "id_2"},
         {{"A1", "1"}, {"A0", ""}}},
        {"names differing in case",
         records("<r><a>lower</a><A>upper</A></r>", "<r><a>#</a></r>", 11, ""),
         1,
         {},
         {"a", "a_2"},
         {{"lower", "upper"}, {"0", ""}}},
        {"names differing in case below the record",
         records("<r><s><a>lower</a><A>upper</A></s></r>", "<r><s><a>#</a></s></r>", 11, ""),
         2,
         {},
         {"s/a", "s/a_2"},
         {{"lower", "upper"}, {"0", ""}}},
        {"an element twice in a record, apart",
         records("<r><id>1</id><n>x</n><id>2</id></r>", "<r><id>#</id><n>y</n></r>", 11, ""),
         1,
         {},
         {"id", "n", "id_2"},
         {{"1", "x", "2"}, {"0", "y", ""}}},
        {"an attribute twice in a record (the parser keeps both)",
         records("<r id=\"1\" id=\"2\"/>", "<r id=\"#\"/>", 11, ""),
         1,
         {},
         {"id", "id_2"},
         {{"1", "2"}, {"0", ""}}},
        {"an element three times below the record",
         records("<r><s><v>a</v><v>b</v><v>c</v></s></r>", "<r><s><v>#</v></s></r>", 11, ""),
         2,
         {},
         {"s/v", "s/v_2", "s/v_3"},
         {{"a", "b", "c"}, {"0", "", ""}}},
        {"a record-on item's late name",
         records("", "<r k=\"#\"><it><v>#</v></it></r>", 11,
                 "<r k=\"x\"><it><v>1</v></it><it><v>2</v><w>3</w></it></r>"),
         2,
         "it",
         {"k", "it/v", "it/w"},
         {{"0", "0", ""}}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (stream ? ", stream" : ", whole"));
            const QString file = dir.File(QStringLiteral("in.xml"));
            testsupport::WriteBytes(file, c.Xml);
            // With 0 a file of any size goes to the stream reader, with off it is read whole, so
            // the same small file goes both ways.
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
            TXmlDocCache::Clear();
            const TTable t = Read(file, QStringLiteral("<root>|<r>"), c.Sublevel, c.RecordOn);
            // Unset before the checks, because a failed ASSERT leaves the test at once and would
            // hand the setting on to later tests.
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            EXPECT_EQ(t.Streamed, stream);
            EXPECT_EQ(t.Columns, c.Columns);
            ASSERT_GE(t.Rows.size(), c.Rows.size());
            EXPECT_EQ(t.Rows.mid(0, c.Rows.size()), c.Rows);
            if (!c.RecordOn.isEmpty()) {
                // Eleven records with one item each and a last one with two make 13 rows. The w of
                // the very last item adds a column that is empty in the rows before it.
                ASSERT_EQ(t.Rows.size(), 13);
                EXPECT_EQ(t.Rows[11], (QStringList{"x", "1", ""}));
                EXPECT_EQ(t.Rows[12], (QStringList{"x", "2", "3"}));
            }
        }
    }
}
