// The XML record reader: which elements are records, which columns they give,
// and how RecordOn repeats them.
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

TEST(XmlReader, RecordsOfTheDataItem) {
    const TTable t = Read(Data("records_with_repeats.xml"), QStringLiteral("<root>|<item>"));
    EXPECT_EQ(t.Columns, (QStringList{"id", "kind", "a", "b", "c"}));
    ASSERT_EQ(t.Rows.size(), 3);
    EXPECT_EQ(t.Total, 3);
    // c stands three times: the record is refused, the later values kept after the columns
    EXPECT_EQ(t.Rows[0], (QStringList{"ERROR: The element \"c\" stands more than once in the record: its column [c] "
                                      "holds one value.",
                                      "C1b", "C1c"}));
    EXPECT_EQ(t.Rows[1], (QStringList{"2", "", "A2", "B2", "C2"}));
    EXPECT_EQ(t.Rows[2], (QStringList{"3", "", "A3", "", ""}));
}

TEST(XmlReader, TheRootSegmentIsNotCompared) {
    EXPECT_EQ(Read(Data("records_with_repeats.xml"), QStringLiteral("<anything>|<ITEM>")).Rows.size(), 3);
}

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

TEST(XmlReader, EmptyDataItemReadsTheRootAsOneRecord) {
    TXmlReader r;
    r.InitFile(Data("records_with_repeats.xml"));
    r.Open();
    EXPECT_EQ(r.RecordTag(), "<>");
    EXPECT_EQ(r.GetTotalRows(), 1);
    EXPECT_EQ(r.ColumnNames(), (QStringList{"version"}));  // items are not value nodes
}

// The children between the first and the last of one name give columns; the
// name that stands twice refuses its records, its later value kept.
TEST(XmlReader, ChildrenBetweenFirstAndLastOfOneNameAreKept) {
    const TTable t = Read(Data("first_and_last_child_share_a_name.xml"), QStringLiteral("<root>|<rec>"));
    EXPECT_EQ(t.Columns, (QStringList{"x", "y", "z"}));
    const QString refused =
        QStringLiteral("ERROR: The element \"x\" stands more than once in the record: its column [x] holds one value.");
    EXPECT_EQ(t.Rows[0], (QStringList{refused, "last"}));
    EXPECT_EQ(t.Rows[1], (QStringList{refused, "4"}));
}

TEST(XmlReader, SublevelsAndInnerPaths) {
    const TTable one = Read(Data("nested_lists.xml"), QStringLiteral("<catalog>|<list>|<item>"));
    // the items of the first list only; an item with a sub-element is no value node
    EXPECT_EQ(one.Rows.size(), 2);
    EXPECT_EQ(one.Columns, (QStringList{"sub"}));
    EXPECT_EQ(one.Rows[1], (QStringList{"s2"}));
    const TTable lists = Read(Data("nested_lists.xml"), QStringLiteral("<catalog>|<list>"), 2);
    // the second list's item has no sub-element: a value of its own
    EXPECT_EQ(lists.Columns, (QStringList{"name", "item/sub", "item"}));
    const TTable flat = Read(Data("nested_lists.xml"), QStringLiteral("<catalog>|<list>"), 1);
    EXPECT_EQ(flat.Columns, (QStringList{"name", "item"}));
    EXPECT_EQ(flat.Rows[0], (QStringList{"one", ""}));
    EXPECT_EQ(flat.Rows[1], (QStringList{"two", "3"}));
}

TEST(XmlReader, AttributesOfValueChildrenGiveNoColumns) {
    const TTable t = Read(Data("records_with_repeats.xml"), QStringLiteral("<root>|<item>"));
    EXPECT_FALSE(t.Columns.contains(QStringLiteral("lang")));
    EXPECT_FALSE(t.Columns.contains(QStringLiteral("b/lang")));
}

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

TEST(XmlReader, RepeatedNamesAndCandidates) {
    TXmlReader r;
    r.InitFile(Data("orders_with_lines.xml"));
    r.DataItem = QStringLiteral("<orders>|<order>");
    r.Sublevel = 3;
    r.Open();
    EXPECT_EQ(r.RepeatedNames(), (QStringList{"", "lines/line"}));
    r.DataItem = QStringLiteral("<orders>");
    r.FillRecordTagCandidates();
    EXPECT_EQ(r.RecordTagCandidates(), (QStringList{"order"}));
    r.ReadRootName();
    EXPECT_EQ(r.RootName(), "orders");
}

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

TEST(XmlReader, FourByteFile) {
    const TTable t = Read(Data("four_bytes.xml"), QString());
    EXPECT_EQ(t.Columns, (QStringList{"r"}));
    EXPECT_EQ(t.Rows.size(), 1);
}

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
    EXPECT_EQ(t.Columns, (QStringList{"x", "y", "z"}));
    // x and X fall on one column: the record is refused, keeping the earlier value.
    EXPECT_EQ(t.Rows[0], (QStringList{"ERROR: The element \"x\" and the element \"X\" fall on one column [x]: "
                                      "names are matched without case.",
                                      "1"}));

    TXmlReader m;
    m.InitFile(big);
    m.DataItem = QStringLiteral("<root>");
    m.FillRecordTagCandidates();
    EXPECT_EQ(m.RecordTagCandidates(), (QStringList{"p", "q", "last"}));
    const TTable whole = Read(big, QStringLiteral("<root>"));
    EXPECT_EQ(whole.Columns, (QStringList{"p", "q", "last"}));
    // One record of many p and q: refused once for each, every later value kept.
    ASSERT_FALSE(whole.Rows[0].isEmpty());
    EXPECT_EQ(whole.Rows[0][0],
              "ERROR: The element \"p\" stands more than once in the record: its column [p] holds one "
              "value. The element \"q\" stands more than once in the record: its column [q] holds "
              "one value.");
    EXPECT_EQ(whole.Rows[0].size(), 1 + 399 + 199);
}

// A value that finds no column refuses its record, naming what it is, and is
// kept after the columns for the bad-row file: an element or attribute first
// met after the ten records that name the columns, an attribute and an element
// of one name, names differing only in case (at the record's level and
// below). The other records read as before; whole or as a stream alike.
TEST(XmlReader, ValuesWithoutAPlaceRefuseTheirRecord) {
    const auto records = [](const QByteArray& first, const QByteArray& filler, int count, const QByteArray& last) {
        QByteArray xml = "<root>" + first;
        for (int i = 0; i < count; ++i)
            xml += QByteArray(filler).replace("#", QByteArray::number(i));
        return xml + last + "</root>";
    };
    const QString late = QStringLiteral(" has no column: the columns are named from the first 10 records");
    QList<QStringList> lateRows;
    for (int i = 0; i < 10; ++i)
        lateRows << QStringList{QString::number(i)};
    lateRows << QStringList{QStringLiteral("ERROR: The attribute \"code\"") + late +
                                QStringLiteral(". The element \"note\"") + late + QStringLiteral("."),
                            "A", "important"}
             << QStringList{"11"};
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
         {"id"},
         lateRows},
        {"attribute and element of one name",
         records("<r id=\"A1\"><id>1</id></r>", "<r id=\"A#\"/>", 11, ""),
         1,
         {},
         {"id"},
         {{"ERROR: The attribute \"id\" and the element \"id\" fall on one column [id]: an attribute and an element "
           "of one name share it.",
           "A1"},
          {"A0"}}},
        {"names differing in case",
         records("<r><a>lower</a><A>upper</A></r>", "<r><a>#</a></r>", 11, ""),
         1,
         {},
         {"a"},
         {{"ERROR: The element \"a\" and the element \"A\" fall on one column [a]: names are matched without case.",
           "lower"},
          {"0"}}},
        {"names differing in case below the record",
         records("<r><s><a>lower</a><A>upper</A></s></r>", "<r><s><a>#</a></s></r>", 11, ""),
         2,
         {},
         {"s/a"},
         {{"ERROR: The element \"s/a\" and the element \"s/A\" fall on one column [s/a]: names are matched without "
           "case.",
           "lower"},
          {"0"}}},
        {"an element twice in a record, apart",
         records("<r><id>1</id><n>x</n><id>2</id></r>", "<r><id>#</id><n>y</n></r>", 11, ""),
         1,
         {},
         {"id", "n"},
         {{"ERROR: The element \"id\" stands more than once in the record: its column [id] holds one value.", "2"},
          {"0", "y"}}},
        {"an attribute twice in a record (the parser keeps both)",
         records("<r id=\"1\" id=\"2\"/>", "<r id=\"#\"/>", 11, ""),
         1,
         {},
         {"id"},
         {{"ERROR: The attribute \"id\" stands more than once in the record: its column [id] holds one value.", "2"},
          {"0"}}},
        {"an element three times below the record",
         records("<r><s><v>a</v><v>b</v><v>c</v></s></r>", "<r><s><v>#</v></s></r>", 11, ""),
         2,
         {},
         {"s/v"},
         {{"ERROR: The element \"s/v\" stands more than once in the record: its column [s/v] holds one value.", "b",
           "c"},
          {"0"}}},
        {"a record-on item's late name",
         records("", "<r k=\"#\"><it><v>#</v></it></r>", 11,
                 "<r k=\"x\"><it><v>1</v></it><it><v>2</v><w>3</w></it></r>"),
         2,
         "it",
         {"k", "it/v"},
         {{"0", "0"}}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (stream ? ", stream" : ", whole"));
            const QString file = dir.File(QStringLiteral("in.xml"));
            testsupport::WriteBytes(file, c.Xml);
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
            TXmlDocCache::Clear();
            const TTable t = Read(file, QStringLiteral("<root>|<r>"), c.Sublevel, c.RecordOn);
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            EXPECT_EQ(t.Columns, c.Columns);
            ASSERT_GE(t.Rows.size(), c.Rows.size());
            EXPECT_EQ(t.Rows.mid(0, c.Rows.size()), c.Rows);
            if (!c.RecordOn.isEmpty()) {
                ASSERT_EQ(t.Rows.size(), 13);
                EXPECT_EQ(t.Rows[11], (QStringList{"x", "1"}));
                EXPECT_EQ(t.Rows[12], (QStringList{"ERROR: The element \"it/w\"" + late + ".", "3"}));
            }
        }
    }
}
