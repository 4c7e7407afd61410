// Shapes of XML files as feeds, code lists and exports give them, read by the
// XML source whole and as a stream, and by Python's ElementTree following the
// source's rules: every value of a record reaches a column.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReader.h"
#include "support/E2ESupport.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "XmlTable.h"

namespace {

// The source's rules over ElementTree: the records are the elements of the
// path's last name in every element its other names match, in file order.
// A record's attributes, its own text (when it holds any, or has neither
// attributes nor child elements), then each child element's the same way
// below its path, one with child elements past the last level giving its
// content as XML. The k-th element of a path in a record has the k-th column
// of the path ("c", "c_2", ...), and the attributes of an element below the
// record stand beside it ("c_2/lang"); record-on items, each one row, start
// from their record's counts.
const char* kReference = R"PY(
import json, sys
import xml.etree.ElementTree as ET

def same(a, b):
    return a.lower() == b.lower()

def text_of(el):
    kids = [c for c in el]
    if not kids:
        return (el.text or '').strip(' \t\r\n')
    return ((el.text or '') + ''.join(c.tail or '' for c in kids)).strip(' \t\r\n')

def holds_any(el, skip):
    return any(s is d for d in el.iter() if d is not el for s in skip)

# Events of a walk: ('enter', path), ('attr', prefix, name, value, owned), ('value', path, text).
def walk(el, own, prefix, levels, skip, out, top=True):
    out.append(('enter', own))
    for k, v in el.attrib.items():
        out.append(('attr', prefix, k, v, not top))
    kids = [c for c in el]
    text = text_of(el)
    if not kids:
        if not el.attrib or text:
            out.append(('value', own, text))
        return
    if levels == 0:
        markup = (el.text or '') + ''.join(ET.tostring(k, encoding='unicode') for k in kids)
        out.append(('value', own, markup.strip(' \t\r\n')))
        return
    if text:
        out.append(('value', own, text))
    for c in kids:
        if any(c is s for s in skip):
            continue
        path = prefix + '/' + c.tag if prefix else c.tag
        if len(c) == 0:
            walk(c, path, path, 1, skip, out, False)
        else:
            walk(c, path, path, max(levels - 1, 1) if levels > 1 or holds_any(c, skip) else 0, skip, out, False)

def items_of(record, record_on):
    if not record_on:
        return []
    segments = record_on.split('/') if '/' in record_on or '.' not in record_on else record_on.split('.')
    nodes = [record]
    for s in segments:
        nodes = [c for n in nodes for c in n if same(c.tag, s)]
    return nodes

class Plan:
    def __init__(self):
        self.slots, self.written, self.owner, self.leaf, self.order = {}, [], [], [], []

    def slot(self, key, written, owner=-1, leaf=''):
        if key not in self.slots:
            self.slots[key] = len(self.written)
            self.written.append(written)
            self.owner.append(owner)
            self.leaf.append(leaf)
        return self.slots[key]

    def place(self, events, counts, values):
        def occurrence(slot, at_least=0):
            k = max(counts.get(slot, 0), at_least)
            counts[slot] = k + 1
            return k
        current = None  # (slot, occurrence) of the element entered last
        for e in events:
            if e[0] == 'enter':
                slot = self.slot(('e', e[1].lower()), e[1])
                current = (slot, occurrence(slot))
                continue
            if e[0] == 'attr':
                _, prefix, name, value, owned = e
                path = prefix + '/' + name if prefix else name
                slot = self.slot(('a', path.lower()), path, current[0] if owned else -1, name)
                column = (slot, occurrence(slot, current[1]))
            else:
                column = current
            if column not in self.order:
                self.order.append(column)
            values[column] = e[2] if e[0] == 'value' else e[3]

    def names(self):
        reserved = {self.written[s].lower() for s, k in self.order if k == 0}
        used, names, elements = set(), {}, {}
        def numbered(base, n):
            while True:
                name = base + '_' + str(n)
                n += 1
                if name.lower() not in reserved and name.lower() not in used:
                    return name
        def take(column, name):
            if name.lower() in used:
                name = numbered(name, 2)
            used.add(name.lower())
            names[column] = name
        for s, k in self.order:
            if self.owner[s] < 0:
                take((s, k), self.written[s] if k == 0 else numbered(self.written[s], k + 1))
                elements[(s, k)] = names[(s, k)]
        def element_name(s, k):
            if (s, k) not in elements:
                elements[(s, k)] = self.written[s] if k == 0 else numbered(self.written[s], k + 1)
                used.add(elements[(s, k)].lower())
            return elements[(s, k)]
        for s, k in self.order:
            if self.owner[s] >= 0:
                take((s, k), element_name(self.owner[s], k) + '/' + self.leaf[s])
        return [names[c] for c in self.order]

def read(path, data_item, sublevel, record_on):
    root = ET.parse(path).getroot()
    segs = [s.strip().strip('<>') for s in data_item.split('|')]
    containers = [root]
    for s in segs[1:-1]:
        containers = [c for n in containers for c in n if same(c.tag, s)]
    records = [c for n in containers for c in n if same(c.tag, segs[-1])]
    plan, rows = Plan(), []
    for r in records:
        items = items_of(r, record_on)
        events = []
        walk(r, r.tag, '', sublevel, items, events)
        counts, values = {}, {}
        plan.place(events, counts, values)
        if not items:
            rows.append(values)
        for it in items:
            item_events = []
            walk(it, record_on, record_on, sublevel, [], item_events)
            row = dict(values)
            plan.place(item_events, dict(counts), row)
            rows.append(row)
    return {'columns': plan.names(), 'rows': [[row.get(c, '') for c in plan.order] for row in rows]}

cases = json.load(open(sys.argv[1], encoding='utf-8'))
print(json.dumps([read(*c) for c in cases]))
)PY";

// One case, handed to the script as JSON and to the reader as settings. Shapes() fills the members
// by position, so each entry writes Sublevel and RecordOn out to reach Columns behind them. A
// member added before the end would shift the values of every entry.
struct TShape {
    const char* Name;
    // Line ends and tabs written in a literal are part of the case: the reader and ElementTree
    // both parse the file made from these bytes.
    QByteArray Xml;
    const char* DataItem;
    // Levels below the record that get columns of their own. With 1, a child that has children
    // gives its content as XML: a p holding a q of 1 and a q of 2 fills the single column p with
    // the markup of both.
    int Sublevel = 1;
    // Path from the record to the elements that each make a row. When it is empty, a record gives
    // one row.
    const char* RecordOn = "";
    // A second answer beside the script's: a mistake in naming or order that reader and script
    // share would still differ from this list. It is empty for the shapes in which no record is
    // found.
    QStringList Columns;  // what the rules give, stated here as well
};

// The text n times, "#" replaced by the count from 0 (but in a character
// reference, "&#").
QByteArray Times(int n, const QByteArray& text) {
    QByteArray out;
    // The test for k == 0 comes first so that text[k - 1] is not read before the start. In a round
    // with i = 3, "&#9;#" becomes "&#9;3": the first # follows an ampersand and is copied, the
    // second is replaced. Each # of one round gets the same number, which ties an id to its text.
    for (int i = 0; i < n; ++i)
        for (qsizetype k = 0; k < text.size(); ++k)
            out += text[k] == '#' && (k == 0 || text[k - 1] != '&') ? QByteArray::number(i) : text.mid(k, 1);
    return out;
}

// The repeat counts matter, because the test does not insist on streaming below ten rows. Three
// groups with three enum elements each give nine, and the two shapes without a matching record
// give none; the others give twelve or more. In the last shape the first declaration of weight
// holds, so a record without that attribute reads 50 and not 99, while the one that states 7 keeps
// it.
QList<TShape> Shapes() {
    // Numbers count per path within a record, and columns stand in the order of their first value.
    // In the shape with lang, the first eleven records give c, c_2/lang, c_2, c_3/lang, c_3; only
    // the twelfth has lang on its first c, so c/lang comes last. Where two s hold v, the first v
    // of the second s is the second s/v, hence s/v_2/a, while that s itself is s_2. A name already
    // held is passed over: with c, c_2, c the second c becomes c_3.
    return {
        {"a name first met after the sample",
         "<codes>" + Times(16, "<code id=\"#\"/>") + "<code id=\"16\" note=\"late\"/>" + Times(3, "<code id=\"x#\"/>") +
             "</codes>",
         "<codes>|<code>",
         1,
         "",
         {"id", "note"}},
        {"an element repeated in a record",
         "<list>" + Times(11, "<t><id>#</id><comment>en #</comment><comment>fr #</comment></t>") +
             "<t><id>z</id><comment>en</comment><comment>fr</comment><comment>de</comment></t><t><id>y</id></t>"
             "</list>",
         "<list>|<t>",
         1,
         "",
         {"id", "comment", "comment_2", "comment_3"}},
        {"attributes of value children",
         "<feed>" +
             Times(12,
                   "<entry><link href=\"http://e.org/a#\"/><price currency=\"EUR\">9.9#</price>"
                   "<item id=\"#\">Apple</item></entry>") +
             "</feed>",
         "<feed>|<entry>",
         1,
         "",
         {"link/href", "price/currency", "price", "item/id", "item"}},
        {"attributes of value children below the record",
         "<feed>" + Times(12, "<entry><s><v a=\"#\">x#</v></s></entry>") + "</feed>",
         "<feed>|<entry>",
         2,
         "",
         {"s/v/a", "s/v"}},
        {"a record's text beside its attributes",
         "<rows>" + Times(12, "<row id=\"#\">Apple #</row>") + "</rows>",
         "<rows>|<row>",
         1,
         "",
         {"id", "row"}},
        {"mixed content",
         "<doc>" + Times(12, "<r>lead # <b>bold</b> tail<p>Hello <b>World</b> again</p></r>") + "</doc>",
         "<doc>|<r>",
         2,
         "",
         {"r", "b", "p", "p/b"}},
        {"an empty export", "<orders></orders>", "<orders>|<order>", 1, "", {}},
        {"records of another name",
         "<sales><sale><id>1</id></sale><sale><id>2</id></sale></sales>",
         "<sales>|<order>",
         1,
         "",
         {}},
        {"an attribute named like the record-on path",
         "<orders>" + Times(12, "<order lines=\"2\"><no>#</no><lines><line>a#</line><line>b#</line></lines></order>") +
             "</orders>",
         "<orders>|<order>",
         2,
         "lines/line",
         {"lines", "no", "lines/line"}},
        {"an attribute named like the data item path",
         "<shop orders=\"2\"><orders>" + Times(12, "<order><no>#</no></order>") + "</orders></shop>",
         "<shop>|<orders>|<order>",
         1,
         "",
         {"no"}},
        {"records named comment",
         "<root><!-- a comment -->" + Times(12, "<comment>c#</comment><!-- # -->") + "</root>",
         "<root>|<comment>",
         1,
         "",
         {"comment"}},
        {"record-on with a repeated element and two groups",
         "<orders>" +
             Times(11,
                   "<o><tag>a#</tag><tag>b#</tag><lines><line>1</line><line>2</line></lines>"
                   "<lines><line>3</line></lines></o>") +
             "<o><tag>x</tag></o></orders>",
         "<orders>|<o>",
         2,
         "lines/line",
         {"tag", "tag_2", "lines/line"}},
        {"names in other case and an attribute named like a child",
         "<root>" + Times(12, "<r id=\"A#\"><id>#</id><a>lower</a><A>upper</A></r>") + "</root>",
         "<root>|<r>",
         1,
         "",
         {"id", "id_2", "a", "a_2"}},
        {"content below the last level as XML",
         "<root>" + Times(12, "<r><a>#</a><m k=\"#\">t<b>u#</b> v<i>w</i></m><p><q>1</q><q>2</q></p></r>") + "</root>",
         "<root>|<r>",
         1,
         "",
         {"a", "m/k", "m", "p"}},
        {"a numbered name that a path holds already",
         "<root>" + Times(12, "<r><c>1</c><c_2>own</c_2><c>2</c></r>") + "</root>",
         "<root>|<r>",
         1,
         "",
         {"c", "c_2", "c_3"}},
        {"records in every container the path matches",
         "<shop>" + Times(6, "<dept n=\"#\"><item><id>a#</id></item><item><id>b#</id></item></dept><note>#</note>") +
             "</shop>",
         "<shop>|<dept>|<item>",
         1,
         "",
         {"id"}},
        {"containers at two levels between other elements",
         "<registry><comment>c</comment>" +
             Times(3,
                   "<group g=\"#\"><types/><enums name=\"A#\"><enum value=\"1\" name=\"x#\"/><unused/>"
                   "<enum value=\"2\" name=\"y#\"/></enums><enums name=\"B#\"><enum value=\"3\" name=\"z#\"/></enums>"
                   "</group><feature/>") +
             "</registry>",
         "<registry>|<group>|<enums>|<enum>",
         1,
         "",
         {"value", "name"}},
        {"an attribute beside its own element",
         "<list>" + Times(11, "<item><c>plain #</c><c lang=\"de\">Hallo #</c><c lang=\"fr\">Salut #</c></item>") +
             "<item><c lang=\"en\">Hi</c><c>zwei</c></item><item><c lang=\"it\"/><c>due</c></item></list>",
         "<list>|<item>",
         1,
         "",
         {"c", "c_2/lang", "c_2", "c_3/lang", "c_3", "c/lang"}},
        {"attributes on some occurrences below the record",
         "<root>" + Times(11, "<r><s><v a=\"#\">x#</v></s><s k=\"#\"><v a=\"b#\">y#</v><v>z#</v></s></r>") +
             "<r><s k=\"first\"><v>only</v></s></r></root>",
         "<root>|<r>",
         2,
         "",
         {"s/v/a", "s/v", "s_2/k", "s/v_2/a", "s/v_2", "s/v_3", "s/k"}},
        {"line ends, blanks in attributes and the internal subset's defaults",
         "<!DOCTYPE root [<!ATTLIST r kind NMTOKENS #IMPLIED weight CDATA \"50\" fix CDATA #FIXED \" a\tb \">"
         "<!ATTLIST r weight CDATA \"99\"><!ENTITY e \"x&#9;y\n&#38;#9;z\">]><root>" +
             Times(12, "<r note=\"a\tb\nc\rd\r\ne &e; &#9;#\" kind=\"  p   q # \"><v>line1\rline2\r\nl3 #</v></r>") +
             "<r weight=\"7\"><v/></r></root>",
         "<root>|<r>",
         1,
         "",
         {"note", "kind", "weight", "fix", "v"}},
    };
}

}  // namespace

// The files are written first and one Python run answers for all of them; then each file is read
// whole and as a stream. Answers are matched to shapes by position, which holds because the script
// goes through the cases in the order of the list.
TEST(XmlShapes, BothReadersGiveTheRowsElementTreeGives) {
    testsupport::TempDir dir;
    const QList<TShape> shapes = Shapes();
    QJsonArray cases;
    for (int i = 0; i < shapes.size(); ++i) {
        // The index in the name is how the second loop finds the file again.
        const QString file = dir.File(QStringLiteral("s%1.xml").arg(i));
        testsupport::WriteBytes(file, shapes[i].Xml);
        // The four entries stand in the order of the parameters of read() in the script, which
        // unpacks each array into them. The data item keeps its brackets here, as the script
        // strips them itself.
        cases.append(QJsonArray{file, QString::fromUtf8(shapes[i].DataItem), shapes[i].Sublevel,
                                QString::fromUtf8(shapes[i].RecordOn)});
    }
    const QString list = dir.File(QStringLiteral("cases.json"));
    testsupport::WriteBytes(list, QJsonDocument(cases).toJson());
    // Output that is not JSON parses to a null document and so to an empty array, which the size
    // check below reports before anything is indexed.
    const QJsonArray expected = QJsonDocument::fromJson(e2e::Python(kReference, {list}).toUtf8()).array();
    ASSERT_EQ(expected.size(), shapes.size());
    for (int i = 0; i < shapes.size(); ++i) {
        const TShape& s = shapes[i];
        const QJsonObject e = expected[i].toObject();
        QStringList columns;
        for (const QJsonValue& c : e[QStringLiteral("columns")].toArray())
            columns << c.toString();
        QList<QStringList> rows;
        for (const QJsonValue& r : e[QStringLiteral("rows")].toArray()) {
            QStringList row;
            // The script writes each cell as a string and puts an empty one where a record has no
            // value, so a row is as wide as the column list and toString loses nothing.
            for (const QJsonValue& v : r.toArray())
                row << v.toString();
            rows << row;
        }
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(s.Name) + (stream ? ", stream" : ", whole"));
            // With 0 the size of a file does not keep it from the stream reader; with off it is
            // read whole. The variable has to be set before ReadTable, where the reader is opened.
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
            // The whole pass comes first and uses the same path, so a document left in the cache
            // could otherwise answer for the stream pass.
            TXmlDocCache::Clear();
            TXmlReader r;
            r.InitFile(dir.File(QStringLiteral("s%1.xml").arg(i)));
            r.DataItem = QString::fromUtf8(s.DataItem);
            r.Sublevel = s.Sublevel;
            r.RecordOn = QString::fromUtf8(s.RecordOn);
            const xmltest::TTable t = xmltest::ReadTable(r);
            // Taken back before the checks, so that later tests run without it whatever the
            // outcome here.
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            // If this fails and the next check holds, reader and script agree against the list in
            // the shape. If only the next one fails, the script stands alone.
            EXPECT_EQ(t.Columns, s.Columns);
            EXPECT_EQ(t.Columns, columns);
            // In the record-on shape with two groups, the first order gives three rows: a0 and b0
            // with 1, 2 and 3. The lines of both groups count as one list, and the tags are
            // repeated. The last order has no lines and gives one row, x followed by two empty
            // cells.
            EXPECT_EQ(t.Rows, rows);
            // Total has to count the repeated rows too: that same shape has 34, three for each of
            // eleven orders and one for the order without lines.
            EXPECT_EQ(t.Total, rows.size());
            // Ten records or more are read as a stream (fewer, when elements
            // beside them were freed); the whole document never.
            if (rows.size() >= 10 || !stream) {
                // In the stream pass a shape of nine rows proves its values but not the way they
                // were read. The whole pass is checked at any count, even for the empty export.
                EXPECT_EQ(t.Streamed, stream);
            }
        }
    }
}
