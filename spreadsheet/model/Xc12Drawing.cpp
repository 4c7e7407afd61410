/*
 * Reads a drawing part into a list of anchors and writes the list back as XML. On reading,
 * TDrawingReader decodes the position of each known anchor and cuts the rest out of the source
 * bytes unchanged, noting picture names and image relationships on the way. AddPicture adds
 * anchors that carry a whole picture instead of such bytes. SaveToBytes goes through the anchors
 * in order and writes them from the model, from the kept bytes, or from both, so a position
 * changed in the model takes effect while the content stays as read.
 */
#include "spreadsheet/model/Xc12Drawing.h"

#include "common/src/base/UException.h"
#include "spreadsheet/model/Xc12ClassFactory.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/xpgPXML.h"

#include <QBuffer>

namespace {

const QString DrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// A start tag's extent in the bytes: its attribute text and the first byte after it.
struct TTagSpan {
    // AttrTo stops before the slash of an empty element, and End lies after the closing bracket.
    qsizetype AttrFrom = 0, AttrTo = 0, End = 0;
    bool Empty = false;
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Finds the end of the start tag at lt by hand, because a '>' inside a quoted value does not close
// the tag. For <a b="x>y"/> at 0 the result is AttrFrom 2, AttrTo 10, End 12 and Empty true.
TTagSpan SpanOf(const QByteArray& b, qsizetype lt) {
    TTagSpan s;
    qsizetype p = lt + 1;
    while (p < b.size() && !Blank(b[p]) && b[p] != '>' && b[p] != '/')
        ++p;
    s.AttrFrom = p;
    char quote = 0;
    for (; p < b.size(); ++p) {
        const char c = b[p];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            s.Empty = p > s.AttrFrom && b[p - 1] == '/';
            s.AttrTo = s.Empty ? p - 1 : p;
            s.End = p + 1;
            return s;
        }
    }
    // The tag is never closed: both ends fall on the end of the bytes, so slices cut with them
    // stay in range.
    s.AttrTo = s.End = b.size();
    return s;
}

// The first byte after the end tag at.
qsizetype EndOf(const QByteArray& b, qsizetype at) {
    // An end tag has no attributes, so the first '>' closes it and no quotes need tracking.
    const qsizetype gt = b.indexOf('>', at);
    return gt < 0 ? b.size() : gt + 1;
}

// Tracks its place by depth: 1 is the root, 2 an anchor, 3 a position element or content, 4 a
// value inside a marker. Offset() must give the byte of the tag's '<' in B, since the spans and
// contents are cut from B with it.
class TDrawingReader : public TXpgReadXML {
public:
    TDrawingReader(const QByteArray& bytes, const QString& partName, TXPGDocXLSXDrawing& doc)
        : B(bytes), Part(partName), Doc(doc) {}

    // Held by reference, so the bytes must outlive the reader.
    const QByteArray& B;
    QString Part;
    TXPGDocXLSXDrawing& Doc;
    std::vector<std::unique_ptr<TXc12DrawingAnchor>> Anchors;

    void BeginElement() override {
        ++FDepth;
        const qsizetype at = qsizetype(Offset());
        if (FDepth == 1) {
            if (!NameIs(DrawingNs, "wsDr"))
                throw Exception(QStringLiteral("The part \"%1\" holds no drawing").arg(Part));
            const TTagSpan s = SpanOf(B, at);
            Doc.RootTag = GetQName().toUtf8();
            Doc.RootAttributes = B.mid(s.AttrFrom, s.AttrTo - s.AttrFrom).trimmed();
            return;
        }
        if (FDepth == 2) {
            auto a = std::make_unique<TXc12DrawingAnchor>();
            const TTagSpan s = SpanOf(B, at);
            a->Tag = GetQName().toUtf8();
            a->Attributes = B.mid(s.AttrFrom, s.AttrTo - s.AttrFrom).trimmed();
            FStart = at;
            // A negative value means that only position elements have been met so far in this
            // anchor.
            FContent = -1;
            if (NameIs(DrawingNs, "twoCellAnchor"))
                a->Kind = TXc12AnchorKind::TwoCell;
            else if (NameIs(DrawingNs, "oneCellAnchor"))
                a->Kind = TXc12AnchorKind::OneCell;
            else if (NameIs(DrawingNs, "absoluteAnchor"))
                a->Kind = TXc12AnchorKind::Absolute;
            else
                a->Kind = TXc12AnchorKind::Other;
            // Added at its start tag, so that the deeper elements can fill it through
            // Anchors.back().
            Anchors.push_back(std::move(a));
            return;
        }
        if (Anchors.empty() || FDepth < 3)
            return;
        TXc12DrawingAnchor& a = *Anchors.back();
        // Such an element is kept whole by EndElement, so nothing inside it is decoded.
        if (a.Kind == TXc12AnchorKind::Other)
            return;
        if (FDepth == 3) {
            FMarker = nullptr;
            // Position elements count only before the first content element. A later one is
            // already part of the bytes kept as content, and decoding it too would have it written
            // twice or overwrite the real position.
            const bool position = FContent < 0 && GetNamespaceURI() == DrawingNs;
            if (position && NameIs("from")) {
                FMarker = &a.From;
            } else if (position && NameIs("to")) {
                FMarker = &a.To;
            } else if (position && (NameIs("pos") || NameIs("ext"))) {
                // A position may be given as a measure; an extent is EMUs only.
                if (NameIs("pos")) {
                    // Measures are held as EMUs and written back as plain numbers: x="0.1in" is
                    // saved as x="91440".
                    a.X = Coordinate(Attributes().Find(QStringLiteral("x")), at);
                    a.Y = Coordinate(Attributes().Find(QStringLiteral("y")), at);
                } else {
                    a.Cx = Number(Attributes().Find(QStringLiteral("cx")), at);
                    a.Cy = Number(Attributes().Find(QStringLiteral("cy")), at);
                }
            } else {
                // The first element that is no position marks where the kept content begins. Only
                // that element can set the picture or group flag, because FContent equals at just
                // for it; a client data element after a picture clears both flags.
                if (FContent < 0)
                    FContent = at;
                FInPicture = NameIs(DrawingNs, "pic") && FContent == at;
                FInGroup = NameIs(DrawingNs, "grpSp") && FContent == at;
                a.IsPicture = a.IsPicture || FInPicture;
            }
            return;
        }
        if (FDepth == 4 && FMarker) {
            // The text is asked for at the start tag, so the base reader must have it ready by
            // then.
            const QString text = GetText();
            if (NameIs("col"))
                FMarker->Col = int(std::min<qint64>(Number(&text, at), 1 << 20));
            else if (NameIs("row"))
                FMarker->Row = int(std::min<qint64>(Number(&text, at), 1 << 24));
            else if (NameIs("colOff"))
                FMarker->ColOff = Coordinate(&text, at);
            else if (NameIs("rowOff"))
                FMarker->RowOff = Coordinate(&text, at);
            return;
        }
        if (FInGroup) {
            // A picture inside a group, at any depth.
            if (FGroupPicture == 0 && NameIs(DrawingNs, "pic")) {
                // The depth is remembered so that EndElement can tell the end of this picture from
                // the end of an element within it.
                FGroupPicture = FDepth;
                // Names and relationships are taken only while a picture is open, so the name of
                // the group itself or of a nested group is not mistaken for a picture's. The first
                // non-empty name wins.
                a.GroupPictures.emplace_back();
            } else if (FGroupPicture > 0 && NameIs("cNvPr") && a.GroupPictures.back().Name.isEmpty()) {
                if (const QString* name = Attributes().Find(QStringLiteral("name")))
                    a.GroupPictures.back().Name = *name;
            } else if (FGroupPicture > 0 && NameIs(MainNs, "blip")) {
                if (const QString* id = Attributes().Find(QStringLiteral("embed"), RelNs))
                    a.GroupPictures.back().ImageRelId = *id;
            }
            return;
        }
        if (FInPicture && NameIs("cNvPr")) {
            if (const QString* name = Attributes().Find(QStringLiteral("name")))
                a.PictureName = *name;
        } else if (FInPicture && NameIs(MainNs, "blip")) {
            if (const QString* id = Attributes().Find(QStringLiteral("embed"), RelNs))
                a.ImageRelId = *id;
        }
    }

    void EndElement() override {
        const qsizetype at = qsizetype(Offset());
        if (FDepth == 2 && !Anchors.empty()) {
            TXc12DrawingAnchor& a = *Anchors.back();
            // An empty element has no end tag of its own, and its end is reported at the offset of
            // its start tag.
            const bool empty = at == FStart;
            if (a.Kind == TXc12AnchorKind::Other) {
                a.Content = B.mid(FStart, (empty ? SpanOf(B, at).End : EndOf(B, at)) - FStart);
            } else if (FContent >= 0 && !empty) {
                // The end tag is left out because SaveToBytes writes it anew. With content
                // starting at byte 260 and the end tag at 900, 640 bytes are kept; an anchor
                // without content keeps none.
                a.Content = B.mid(FContent, at - FContent);
            }
        } else if (FDepth == 3) {
            FMarker = nullptr;
            FInPicture = false;
            FInGroup = false;
        }
        if (FDepth == FGroupPicture)
            FGroupPicture = 0;
        --FDepth;
    }

private:
    // Throws on a missing attribute as well as on text that is no whole number, such as "12.5". An
    // element that is absent altogether never gets here, and its field keeps 0.
    qint64 Number(const QString* text, qsizetype at) const {
        bool ok = false;
        const qint64 v = text ? text->trimmed().toLongLong(&ok) : 0;
        if (!ok)
            throw Exception(
                QStringLiteral("The drawing part \"%1\" has a bad position value at byte %2").arg(Part).arg(at));
        return v;
    }

    // EMUs, or a universal measure ("0.5cm", "3mm", "0.1in", "2pt") turned into EMUs.
    qint64 Coordinate(const QString* text, qsizetype at) const {
        int64_t emu = 0;
        // Text refused as a measure falls through to Number, as does a null pointer, so bad input
        // ends in the exception there.
        if (text && UniversalMeasureToEmu(text->trimmed(), emu))
            return emu;
        return Number(text, at);
    }

    int FDepth = 0;
    qsizetype FStart = 0, FContent = -1;
    TXc12AnchorMarker* FMarker = nullptr;
    bool FInPicture = false;
    bool FInGroup = false;
    int FGroupPicture = 0;  // the depth of the group's picture being read
};

// The prefix p comes with its colon, or empty when the elements are unprefixed: "xdr:" and "from"
// give <xdr:from>. The schema fixes the order col, colOff, row, rowOff.
QByteArray Marker(const QByteArray& p, const char* name, const TXc12AnchorMarker& m) {
    return "<" + p + name + "><" + p + "col>" + QByteArray::number(m.Col) + "</" + p + "col><" + p + "colOff>" +
           QByteArray::number(m.ColOff) + "</" + p + "colOff><" + p + "row>" + QByteArray::number(m.Row) + "</" + p +
           "row><" + p + "rowOff>" + QByteArray::number(m.RowOff) + "</" + p + "rowOff></" + p + name + ">";
}

// Single quotes are left alone, so the result belongs in double-quoted attribute values only.
QByteArray Escaped(const QString& text) {
    return text.toHtmlEscaped().replace(u'"', QStringLiteral("&quot;")).toUtf8();
}

// The prefix an attribute text binds to the namespace, null when none.
QByteArray PrefixOf(const QByteArray& attributes, const QString& ns) {
    // Only a URI in double quotes is found, and the first declaration wins when several prefixes
    // share it. For xmlns:a="..." the result is "a"; a default declaration gives an empty array
    // that is not null.
    const QByteArray uri = "\"" + ns.toUtf8() + "\"";
    qsizetype at = attributes.indexOf(uri);
    while (at >= 0) {
        const qsizetype eq = attributes.lastIndexOf('=', at);
        const qsizetype x = attributes.lastIndexOf("xmlns", eq);
        if (x >= 0 && eq > x) {
            const QByteArray name = attributes.mid(x, eq - x).trimmed();
            if (name == "xmlns")
                return QByteArray("");
            if (name.startsWith("xmlns:"))
                return name.mid(6);
        }
        at = attributes.indexOf(uri, at + 1);
    }
    return QByteArray();
}

bool Declares(const QByteArray& attributes, const QByteArray& prefix) {
    // Tells whether the prefix is taken, whatever URI it stands for. The equals sign in the
    // pattern keeps "a" from matching xmlns:ab.
    return attributes.contains("xmlns:" + prefix + "=") || attributes.contains("xmlns:" + prefix + " =");
}

}  // namespace

std::unique_ptr<TXPGDocXLSXDrawing> TXc12ClassFactory::CreateDrawing() {
    return std::make_unique<TXPGDocXLSXDrawing>();
}

TXc12DrawingAnchor& TXPGDocXLSXDrawing::AddPicture(const TXc12Picture& picture) {
    auto a = std::make_unique<TXc12DrawingAnchor>();
    // The anchor gets its own copy of the position, and SaveToBytes writes that copy. To move a
    // placed picture, change the anchor's From, To, Cx and Cy; the fields in Picture no longer
    // count for this.
    a->Kind = picture.TwoCell ? TXc12AnchorKind::TwoCell : TXc12AnchorKind::OneCell;
    a->To.Col = picture.Col2;
    a->To.Row = picture.Row2;
    a->To.ColOff = picture.Col2Offset;
    a->To.RowOff = picture.Row2Offset;
    a->From.Col = picture.Col;
    a->From.Row = picture.Row;
    a->From.ColOff = picture.ColOffset;
    a->From.RowOff = picture.RowOffset;
    a->Cx = picture.Width;
    a->Cy = picture.Height;
    a->IsPicture = true;
    a->PictureName = picture.Name;
    a->Picture = std::make_unique<TXc12Picture>(picture);
    FAnchors.push_back(std::move(a));
    // Anchors sit on the heap, so the reference survives later additions, until the anchor is
    // deleted or the list is cleared or loaded again.
    return *FAnchors.back();
}

// The index is not checked and must lie in 0 to Count() - 1. Later anchors move down by one, and
// pointers from Pictures to this anchor's picture die.
void TXPGDocXLSXDrawing::Delete(int index) { FAnchors.erase(FAnchors.begin() + index); }

void TXPGDocXLSXDrawing::Clear() {
    FAnchors.clear();
    Loaded = false;
    RootTag.clear();
    RootAttributes.clear();
    RelId.clear();
    Kept.reset();
}

// The pointers still belong to the anchors. Anchors read from a part hold no Picture and are left
// out, so positions in the result differ from anchor indexes.
std::vector<const TXc12Picture*> TXPGDocXLSXDrawing::Pictures() const {
    std::vector<const TXc12Picture*> out;
    for (const auto& a : FAnchors)
        if (a->Picture)
            out.push_back(a->Picture.get());
    return out;
}

void TXPGDocXLSXDrawing::LoadFromBytes(const QByteArray& xml, const QString& partName) {
    // Everything is read into temporaries and moved over at the end, so an exception leaves this
    // drawing as it was.
    TXPGDocXLSXDrawing read;
    TDrawingReader reader(xml, partName, read);
    // QBuffer needs a non-const array. The reader cuts from xml with offsets measured in this
    // buffer, so both must hold the same bytes.
    QByteArray copy = xml;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        reader.LoadFromStream(buffer);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the drawing part \"%1\": %2").arg(partName, e.Message()));
    }
    if (read.RootTag.isEmpty())
        throw Exception(QStringLiteral("The part \"%1\" holds no drawing").arg(partName));
    // RelId and Kept are not touched here, unlike in Clear.
    FAnchors = std::move(reader.Anchors);
    RootTag = read.RootTag;
    RootAttributes = read.RootAttributes;
    Loaded = true;
}

QByteArray TXPGDocXLSXDrawing::SaveToBytes(
    const std::function<QString(const TXc12Picture&, int index)>& imageRelId) const {
    QByteArray rootTag = RootTag.isEmpty() ? QByteArray("xdr:wsDr") : RootTag;
    QByteArray rootAttributes = RootAttributes;
    // Anchors written here use the prefixes xdr, a and r: declared on the root
    // where it leaves them free, else on the anchor itself.
    QByteArray local;
    const std::pair<const char*, const QString*> needed[] = {{"xdr", &DrawingNs}, {"a", &MainNs}, {"r", &RelNs}};
    for (const auto& [prefix, ns] : needed) {
        const QByteArray decl = QByteArray(" xmlns:") + prefix + "=\"" + ns->toUtf8() + "\"";
        // The prefix must match as well as the namespace. A root with xmlns="..." for the drawing
        // namespace yields an empty prefix, so xmlns:xdr is added beside it. If the root binds "a"
        // to something else, the declaration goes to local and is repeated on each placed
        // picture's anchor.
        if (PrefixOf(rootAttributes, *ns) == prefix)
            continue;
        if (!Declares(rootAttributes, prefix))
            rootAttributes += decl;
        else
            local += decl;
    }
    // Each declaration starts with a blank, which would double the one after the tag name when the
    // root had no attributes.
    rootAttributes = rootAttributes.trimmed();
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + rootTag + " " + rootAttributes + ">";
    int held = 0;
    for (int i = 0; i < Count(); ++i) {
        const TXc12DrawingAnchor& a = Items(i);
        if (a.Kind == TXc12AnchorKind::Other) {
            xml += a.Content;
            continue;
        }
        if (a.Picture) {
            // Counts named pictures too: an unnamed one placed after a named one becomes "Picture
            // 2".
            ++held;
            const TXc12Picture& p = *a.Picture;
            const QString name = p.Name.isEmpty() ? QStringLiteral("Picture %1").arg(held) : p.Name;
            const bool two = a.Kind == TXc12AnchorKind::TwoCell;
            // A two-cell anchor without editAs moves and sizes with its cells, so the attribute is
            // written only when the size is to stay. The QByteArray around the choice makes the
            // following + join bytes. The shape id is the anchor index plus 2, so it differs
            // between placed pictures, and imageRelId is called once for each of them.
            xml +=
                QByteArray(!two              ? "<xdr:oneCellAnchor"
                           : p.SizeWithCells ? "<xdr:twoCellAnchor"
                                             : "<xdr:twoCellAnchor editAs=\"oneCell\"") +
                local + ">" + Marker("xdr:", "from", a.From) +
                (two ? Marker("xdr:", "to", a.To)
                     : "<xdr:ext cx=\"" + QByteArray::number(a.Cx) + "\" cy=\"" + QByteArray::number(a.Cy) + "\"/>") +
                "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + QByteArray::number(i + 2) + "\" name=\"" + Escaped(name) +
                "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
                "<xdr:blipFill><a:blip r:embed=\"" +
                Escaped(imageRelId(p, i)) +
                "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" "
                "y=\"0\"/><a:ext cx=\"" +
                QByteArray::number(a.Cx) + "\" cy=\"" + QByteArray::number(a.Cy) +
                "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
                "<xdr:clientData/></xdr:" +
                (two ? "twoCellAnchor>" : "oneCellAnchor>");
            continue;
        }
        // An anchor read from a part: its position from the model, the rest as read.
        const qsizetype colon = a.Tag.indexOf(':');
        // Position elements take the prefix of the anchor's own tag, which is bound to the drawing
        // namespace at that place: "xdr:oneCellAnchor" gives "xdr:", a plain "oneCellAnchor" gives
        // nothing.
        const QByteArray p = colon < 0 ? QByteArray() : a.Tag.left(colon + 1);
        // The attributes go back as read, including namespace declarations that the content may
        // depend on.
        xml += "<" + a.Tag + (a.Attributes.isEmpty() ? QByteArray() : " " + a.Attributes) + ">";
        const QByteArray ext =
            "<" + p + "ext cx=\"" + QByteArray::number(a.Cx) + "\" cy=\"" + QByteArray::number(a.Cy) + "\"/>";
        switch (a.Kind) {
        case TXc12AnchorKind::TwoCell: xml += Marker(p, "from", a.From) + Marker(p, "to", a.To); break;
        case TXc12AnchorKind::OneCell: xml += Marker(p, "from", a.From) + ext; break;
        // Only absolute anchors arrive here, as the Other kind was written and skipped above.
        default:
            xml += "<" + p + "pos x=\"" + QByteArray::number(a.X) + "\" y=\"" + QByteArray::number(a.Y) + "\"/>" + ext;
            break;
        }
        // The content follows the position directly, since reading cut it off from the first
        // element after the position.
        xml += a.Content + "</" + a.Tag + ">";
    }
    return xml + "</" + rootTag + ">";
}
