/*
 * Sends one XML part through the element model and back, and turns XML into lines that can be
 * compared. RoundTrip hangs read handlers on a fresh document that copy the streamed items into
 * local stores, loads the part through LoadReports, then hangs write handlers that hand the copies
 * out again in the order read. The handlers refer to those locals, so reading and writing both
 * have to happen within the one call. Canonical works apart from the model: it walks the XML with
 * a stream reader, and Element adds the lines of each subtree.
 */
#include "SmlTestUtil.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>

#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgPXML.h"
#include "spreadsheet/package/xpgPErrors.h"

namespace smltest {

namespace {

// Hexadecimal values (colours, password hashes) compare without regard to case.
bool IsHexAttribute(QStringView name) {
    // The missing first letter lets one test match both "password" and names such as
    // "workbookPassword".
    return name == QLatin1String("rgb") || name.endsWith(QLatin1String("assword"));
}

QString NormalValue(const QString& v) {
    if (v == QLatin1String("true"))
        return QStringLiteral("1");
    if (v == QLatin1String("false"))
        return QStringLiteral("0");
    // A number counts only when the parse uses up the whole value: "1.0" becomes "1", while "1 2"
    // or "A1" stays as it is. Fifteen digits make 0.1 and 0.10000000000000001 equal.
    const QByteArray b = v.toLatin1();
    double d = 0;
    auto r = std::from_chars(b.constData(), b.constData() + b.size(), d);
    if (!b.isEmpty() && r.ec == std::errc() && r.ptr == b.constData() + b.size())
        return QString::number(d, 'g', 15);
    return v;
}

// The canonical lines of the element at the reader (its start tag read).
// Children of elements whose content the schema leaves unordered (the
// properties of a font or a run) are sorted.
QStringList Element(QXmlStreamReader& r) {
    QStringList attrs;
    for (const QXmlStreamAttribute& a : r.attributes())
        attrs.append(
            QStringLiteral("{%1}%2=%3")
                .arg(a.namespaceUri(), a.name(),
                     IsHexAttribute(a.name()) ? a.value().toString().toUpper() : NormalValue(a.value().toString())));
    attrs.sort();
    const bool unordered = r.name() == QLatin1String("font") || r.name() == QLatin1String("rPr");
    QStringList out{QStringLiteral("<{%1}%2 %3").arg(r.namespaceUri(), r.name(), attrs.join(QLatin1Char(' ')))};
    QList<QStringList> children;
    QString text;
    // A nested call consumes the end tag of its own child, so an end tag seen here closes this
    // element. On malformed input atEnd() turns true and the recursion unwinds; Canonical then
    // raises the error.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            children.append(Element(r));
        } else if (r.isEndElement()) {
            break;
        } else if (r.isCharacters()) {
            // Text can arrive in several pieces, and pieces between children are joined too, so
            // their place among the children is not compared.
            text += r.text().toString();
        }
    }
    // Whitespace alone counts only in a leaf on one line (the layout of the
    // writer puts a line break between a start and an end tag).
    const bool layout = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    // A single space in a childless element gives a T line; a line break alone gives none.
    if (!text.trimmed().isEmpty() || (children.isEmpty() && !text.isEmpty() && !layout))
        out.append(QStringLiteral("T ") + XmlDecodeXEscapes(text));
    // Whole subtrees are the sort keys, so a child moves together with its descendants.
    if (unordered)
        std::sort(children.begin(), children.end(),
                  [](const QStringList& a, const QStringList& b) { return a.join('\n') < b.join('\n'); });
    for (const QStringList& c : children)
        out += c;
    // The closing line keeps the nesting visible: without it, b holding c and b followed by c
    // would give the same lines.
    out.append(QStringLiteral("</>"));
    return out;
}

}  // namespace

QString Canonical(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    QStringList out;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            out += Element(r);
    }
    if (r.hasError())
        throw Exception(QStringLiteral("Not well-formed XML: %1 at line %2").arg(r.errorString()).arg(r.lineNumber()));
    return out.join(QLatin1Char('\n'));
}

QStringList LoadReports(TXPGDocXLSX& doc, const QByteArray& xml) {
    QStringList reports;
    doc.Errors.SetOnError([&](TXpgPErrors& e) { reports.append(e.LastMessage); });
    QBuffer in;
    in.setData(xml);
    in.open(QIODevice::ReadOnly);
    doc.LoadFromStream(in);
    return reports;
}

namespace {

template <class T>
using TStore = std::vector<std::unique_ptr<T>>;

template <class T>
void Keep(TStore<T>& store, const T& item) {
    store.push_back(std::make_unique<T>(nullptr));
    store.back()->Assign(item);
}

// Replays stored items through a write event.
template <class T>
auto Replay(TStore<T>& store) {
    // The position lives in the closure, so each Replay starts at the first item, while the store
    // is only referred to and must outlive the writing. A null item asks whether there is anything
    // to write. Past the last item "more" is left untouched, so the end shows only if the caller
    // cleared it before the call.
    return [&store, next = size_t(0)](T* item, bool& more) mutable {
        if (!item) {
            more = !store.empty();
            return;
        }
        if (next < store.size()) {
            item->Assign(*store[next++]);
            more = true;
        }
    };
}

}  // namespace

TRoundTrip RoundTrip(const QByteArray& part) {
    TRoundTrip result;
    TXPGDocXLSX doc;
    TCT_Worksheet* ws = doc.GetWorksheet();
    TCT_Workbook* wb = doc.GetWorkbook();
    TCT_Comments* cm = doc.GetComments();

    struct TRow {
        std::unique_ptr<TCT_Row> Row;
        TStore<TCT_Cell> Cells;
    };
    std::vector<TRow> rows;
    TStore<TCT_Cell> cells;
    TStore<TCT_Col> cols;
    TStore<TCT_MergeCell> merged;
    TStore<TCT_Hyperlink> links;
    TStore<TCT_DefinedName> names;
    TStore<TCT_Comment> comments;
    TStore<TCT_Rst> strings;
    QStringList authors;

    TCT_Row& row = *ws->SheetData->Row;
    // Cells are reported before the row that holds them, so they gather in "cells" until the row
    // handler takes them over.
    row.OnReadCell = [&](TCT_Cell& c) { Keep(cells, c); };
    ws->SheetData->OnReadRow = [&](TCT_Row& r) {
        TRow kept;
        kept.Row = std::make_unique<TCT_Row>(nullptr);
        kept.Row->Assign(r);
        kept.Cells = std::move(cells);
        // A moved-from vector has no specified content; clearing it makes sure that the next row
        // starts without cells.
        cells.clear();
        rows.push_back(std::move(kept));
    };
    doc.OnReadCol = [&](TCT_Col& c) { Keep(cols, c); };
    ws->MergeCells->OnReadMergeCell = [&](TCT_MergeCell& m) { Keep(merged, m); };
    ws->Hyperlinks->OnReadHyperlink = [&](TCT_Hyperlink& h) { Keep(links, h); };
    wb->DefinedNames->OnReadName = [&](TCT_DefinedName& n) { Keep(names, n); };
    cm->CommentList->OnReadComment = [&](TCT_Comment& c) { Keep(comments, c); };
    cm->Authors->OnRead = [&](const QString& a) { authors.append(a); };
    doc.GetSst()->OnReadItem = [&](TCT_Rst& s) { Keep(strings, s); };

    result.Errors = LoadReports(doc, part);
    result.Kind = doc.Root()->Read;
    // For an unknown root the result carries the reports and an empty Written; nothing is saved.
    if (result.Kind == TSmlPart::None)
        return result;

    size_t nextRow = 0, nextCell = 0;
    ws->SheetData->OnWriteRow = [&](TCT_Row& r, bool& more) {
        if (nextRow >= rows.size())
            return;
        r.Assign(*rows[nextRow].Row);
        // The index moves on before the cells are asked for, so the cell handler looks at nextRow
        // - 1: for the first row nextRow is 1 and the cells come from rows[0].
        ++nextRow;
        nextCell = 0;
        more = true;
    };
    row.OnWriteCell = [&](TCT_Cell& c, bool& more) {
        const TStore<TCT_Cell>& rc = rows[nextRow - 1].Cells;
        if (nextCell >= rc.size())
            return;
        c.Assign(*rc[nextCell++]);
        more = true;
    };
    doc.OnWriteCol = Replay(cols);
    ws->MergeCells->OnWriteMergeCell = Replay(merged);
    ws->Hyperlinks->OnWriteHyperlink = Replay(links);
    wb->DefinedNames->OnWriteName = Replay(names);
    // One definedNames element when the part had one.
    const bool hadNames = wb->DefinedNames->IsPresent() || !names.empty();
    bool namesWritten = false;
    wb->OnWriteDefinedNames = [&](TCT_DefinedNames&, bool& more) {
        // The first call answers whether the part had the element and the second always says no,
        // which ends the repetition.
        more = hadNames && !namesWritten;
        namesWritten = true;
    };
    cm->CommentList->OnWriteComment = Replay(comments);
    int nextAuthor = 0;
    cm->Authors->OnWrite = [&](QString* a, bool& more) {
        // Follows the protocol of Replay, written out because authors are plain strings with no
        // Assign.
        if (!a) {
            more = !authors.isEmpty();
            return;
        }
        if (nextAuthor >= authors.size())
            return;
        *a = authors[nextAuthor++];
        more = true;
    };
    if (result.Kind == TSmlPart::Sst) {
        auto replay = Replay(strings);
        // This event passes a reference where Replay expects a pointer, hence the wrapper. It
        // never passes null, so the question about an empty store does not arise here.
        doc.GetSst()->OnWriteItem = [replay](TCT_Rst& s, bool& more) mutable { replay(&s, more); };
    }

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out, result.Kind);
    result.Written = out.data();
    return result;
}

}  // namespace smltest
