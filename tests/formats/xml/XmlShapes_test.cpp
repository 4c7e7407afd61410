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

// The source's rules over ElementTree: a record's attributes, its own text
// (when it holds any, or has neither attributes nor child elements), then each
// child element's the same way below its path, one with child elements past
// the last level giving its content as XML; a path met again in a record
// numbered; record-on items, each one row, start from their record's counts.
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

def walk(el, own, prefix, levels, skip, out):
    for k, v in el.attrib.items():
        out.append((prefix + '/' + k if prefix else k, v))
    kids = [c for c in el]
    text = text_of(el)
    if (not kids and (not el.attrib or text)) or (kids and text):
        out.append((own, text))
    for c in kids:
        if any(c is s for s in skip):
            continue
        path = prefix + '/' + c.tag if prefix else c.tag
        if len(c) == 0 or levels > 1:
            walk(c, path, path, levels - 1 if len(c) else 1, skip, out)
        else:
            for k, v in c.attrib.items():
                out.append((path + '/' + k, v))
            markup = (c.text or '') + ''.join(ET.tostring(k, encoding='unicode') for k in c)
            out.append((path, markup.strip(' \t\r\n')))

def items_of(record, record_on):
    if not record_on:
        return []
    segments = record_on.split('/') if '/' in record_on or '.' not in record_on else record_on.split('.')
    nodes = [record]
    for s in segments:
        nodes = [c for n in nodes for c in n if same(c.tag, s)]
    return nodes

def read(path, data_item, sublevel, record_on):
    root = ET.parse(path).getroot()
    segs = [s.strip().strip('<>') for s in data_item.split('|')]
    node = root
    for s in segs[1:-1]:
        node = next(c for c in node if same(c.tag, s))
    records = [c for c in node if same(c.tag, segs[-1])]
    slots, written, order, rows = {}, [], [], []
    def place(pairs, counts, values):
        for path, value in pairs:
            key = path.lower()
            if key not in slots:
                slots[key] = len(written)
                written.append(path)
            slot = slots[key]
            k = counts.get(slot, 0)
            counts[slot] = k + 1
            if (slot, k) not in order:
                order.append((slot, k))
            values[(slot, k)] = value
    for r in records:
        items = items_of(r, record_on)
        pairs = []
        walk(r, r.tag, '', sublevel, items, pairs)
        counts, values = {}, {}
        place(pairs, counts, values)
        if not items:
            rows.append(values)
        for it in items:
            item_pairs = []
            walk(it, record_on, record_on, sublevel, [], item_pairs)
            row = dict(values)
            place(item_pairs, dict(counts), row)
            rows.append(row)
    names, taken = [], {written[s].lower() for s, k in order if k == 0}
    for s, k in order:
        name = written[s]
        n = k + 1
        while k and (name == written[s] or name.lower() in taken):
            name = written[s] + '_' + str(n)
            n += 1
        if k:
            taken.add(name.lower())
        names.append(name)
    return {'columns': names, 'rows': [[row.get(c, '') for c in order] for row in rows]}

cases = json.load(open(sys.argv[1], encoding='utf-8'))
print(json.dumps([read(*c) for c in cases]))
)PY";

struct TShape {
    const char* Name;
    QByteArray Xml;
    const char* DataItem;
    int Sublevel = 1;
    const char* RecordOn = "";
    QStringList Columns;  // what the rules give, stated here as well
};

// The text n times, "#" replaced by the count from 0.
QByteArray Times(int n, const QByteArray& text) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(text).replace("#", QByteArray::number(i));
    return out;
}

QList<TShape> Shapes() {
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
    };
}

}  // namespace

TEST(XmlShapes, BothReadersGiveTheRowsElementTreeGives) {
    testsupport::TempDir dir;
    const QList<TShape> shapes = Shapes();
    QJsonArray cases;
    for (int i = 0; i < shapes.size(); ++i) {
        const QString file = dir.File(QStringLiteral("s%1.xml").arg(i));
        testsupport::WriteBytes(file, shapes[i].Xml);
        cases.append(QJsonArray{file, QString::fromUtf8(shapes[i].DataItem), shapes[i].Sublevel,
                                QString::fromUtf8(shapes[i].RecordOn)});
    }
    const QString list = dir.File(QStringLiteral("cases.json"));
    testsupport::WriteBytes(list, QJsonDocument(cases).toJson());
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
            for (const QJsonValue& v : r.toArray())
                row << v.toString();
            rows << row;
        }
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(s.Name) + (stream ? ", stream" : ", whole"));
            qputenv("QUORLANE_XML_STREAM_MIN_BYTES", stream ? "0" : "off");
            TXmlDocCache::Clear();
            TXmlReader r;
            r.InitFile(dir.File(QStringLiteral("s%1.xml").arg(i)));
            r.DataItem = QString::fromUtf8(s.DataItem);
            r.Sublevel = s.Sublevel;
            r.RecordOn = QString::fromUtf8(s.RecordOn);
            const xmltest::TTable t = xmltest::ReadTable(r);
            qunsetenv("QUORLANE_XML_STREAM_MIN_BYTES");
            EXPECT_EQ(t.Columns, s.Columns);
            EXPECT_EQ(t.Columns, columns);
            EXPECT_EQ(t.Rows, rows);
            EXPECT_EQ(t.Total, rows.size());
            // Ten records or more are read as a stream.
            EXPECT_EQ(t.Streamed, stream && rows.size() >= 10);
        }
    }
}
