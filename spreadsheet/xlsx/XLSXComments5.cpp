// A sheet's comments: the comments part and the note shapes of its VML drawing.
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"
#include "spreadsheet/model/Xc12StyleIndex.h"
#include "spreadsheet/xlsx/XLSWriteSheetData5.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXSheetPartsItems5.h"
#include "spreadsheet/package/xpgPLists.h"
#include "spreadsheet/package/xpgPUtils.h"

#include "common/src/base/UException.h"

#include <QBuffer>

namespace XLSXSheetParts {

namespace {

// A comment as read: its element and the text and runs it was read with, so
// that an unchanged text goes back as it was.
class TXLSXKeptComment : public TXc12KeptContent {
public:
    TXLSXKeptComment() : Doc(std::make_unique<TXPGDocXLSX>()), E(std::make_unique<TCT_Comment>(Doc.get())) {}
    // E is built on Doc, so Doc is declared first: members are destroyed in reverse order and the
    // element goes before its document.
    std::unique_ptr<TXPGDocXLSX> Doc;
    std::unique_ptr<TCT_Comment> E;
    // Text, runs, cell and author are a snapshot. Unchanged and WriteComment compare the live
    // comment with it, so it must not follow later edits.
    QString Text;
    std::vector<TXc12FontRun> Runs;
    int Col = 0, Row = 0;
    QString Author;
    // Set when the comment had no author id or the part listed no authors. It tells "no author
    // when read" from "author removed since".
    bool NoAuthor = false;
};

// The comments part and the VML drawing as read. The VML keeps its other
// shapes; the note shapes went to their comments.
class TXLSXKeptComments : public TXc12KeptContent {
public:
    TXLSXKeptComments() : Doc(std::make_unique<TXPGDocXLSX>()) {}
    std::unique_ptr<TXPGDocXLSX> Doc;
    // Part and Vml are raw pointers that own nothing. The sheet's WriteComments compares them by
    // address with the parts of the relationships to recognise what was read.
    TXLSKeptPart* Part = nullptr;
    TXLSKeptPart* Vml = nullptr;
    // MatchShapes takes the matched note shapes out of this tree, so what stays in it is what must
    // be written besides the notes.
    TXpgSimpleDOM VmlDom;
    // The comments' cells and shapes as matched, in comment order: an
    // unchanged set leaves the VML part as read.
    struct TShape {
        // Comment and Shape are compared by address and not followed, so an entry may outlast the
        // objects it names.
        const TXc12Comment* Comment;
        int Col, Row;
        const TXpgDOMNode* Shape;
    };
    // Filled in the order of the shapes in the drawing and compared by index with the comments. A
    // drawing whose notes stand in another order is therefore written anew.
    std::vector<TShape> Shapes;
    QStringList Authors;
    int Count = 0;

    // Whether the comments hold what was read: the part then goes back as it
    // was (its producer's order of run properties, which the element classes
    // write in their own order, included).
    bool Unchanged(const TXc12Comments& comments) const;
};

// Order counts: the runs must agree pairwise in start index and font. Two empty lists are the
// same.
bool SameRuns(const std::vector<TXc12FontRun>& a, const std::vector<TXc12FontRun>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Index != b[i].Index || a[i].Font != b[i].Font)
            return false;
    return true;
}

// Looks at what the comments part holds: the author names in order, then each comment against its
// own snapshot. Colour, anchor and shape are left out because they belong to the VML drawing,
// which the sheet's WriteComments judges separately.
bool TXLSXKeptComments::Unchanged(const TXc12Comments& comments) const {
    if (comments.Count() != Count || comments.Authors.Count() != Authors.size())
        return false;
    for (int i = 0; i < comments.Authors.Count(); ++i)
        if (comments.Authors.GetItems(i)->Name != Authors[i])
            return false;
    for (int i = 0; i < comments.Count(); ++i) {
        const TXc12Comment& c = *comments.GetItems(i);
        // A comment made by the program has no kept element, so the cast gives null and the part
        // counts as changed.
        auto* k = dynamic_cast<const TXLSXKeptComment*>(c.Kept.get());
        // The author test has two steps: presence must match NoAuthor, and only then are names
        // compared. A shape id that was absent when read is represented by -1, as in the model.
        if (!k || k->Text != c.Text || k->Col != c.Col || k->Row != c.Row || !c.Author != k->NoAuthor ||
            (c.Author && c.Author->Name != k->Author) || c.Guid != k->E->Guid ||
            c.ShapeId != (k->E->Has(TCT_Comment::aShapeId) ? int(k->E->ShapeId) : -1))
            return false;
        if (!SameRuns(k->Runs, c.Runs))
            return false;
    }
    return true;
}

// Matching the end of the type accepts the transitional and the strict vocabulary alike. The
// leading slash in the argument makes the whole last segment match. A true result also guarantees
// that r.Part is not null.
bool IsRelOfType(const TXLSKeptRel& r, const char* type) {
    return !r.External && r.Part && r.Type.endsWith(QLatin1String(type));
}

// Names are matched without their prefix: producers bind their own prefixes.
QStringView LocalName(const QString& name) {
    // "x:Row" has its colon at 1 and gives "Row"; a name without a colon is returned whole. The
    // view points into name, which must outlive it.
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

// Returns the first match among the direct children. A null node gives null, which lets ClientData
// chain two lookups without a check between them.
const TXpgDOMNode* Child(const TXpgDOMNode* node, QStringView local) {
    for (int i = 0; node && i < node->GetCount(); ++i)
        if (LocalName(node->GetItems(i)->Name) == local)
            return node->GetItems(i);
    return nullptr;
}

const TXpgDOMNode* ClientData(const TXpgDOMNode* shape, QStringView local) {
    return Child(Child(shape, u"ClientData"), local);
}

// A missing element, empty text or text that is no integer gives -1. Negative numbers pass
// through, so callers must treat everything below zero as no cell.
int IntText(const TXpgDOMNode* node) {
    bool ok = false;
    const int v = node ? node->Text.trimmed().toInt(&ok) : -1;
    return ok ? v : -1;
}

// The note shape of a comment as read, until its VML shape gives its own
// anchor: sized by the resolution of the style sheet.
void SetReadAnchor(TXc12Comment& c, const TXc12Comments& comments) {
    // 96 dots per inch stands in when the comments have no style sheet to ask.
    int x = 96, y = 96;
    if (comments.StyleSheet())
        comments.StyleSheet()->GetDPI(x, y);
    c.SetDefaultAnchor(x, y);
}

// The note shapes of the VML drawing move to the comments of their cells.
void MatchShapes(TXLSXKeptComments& kept, TXc12Comments& comments) {
    // Root() is the holder of the document; its first child is the XML root element that contains
    // the shapes. An empty tree has none, and nothing is matched.
    TXpgDOMNode* root = kept.VmlDom.Root()->GetCount() > 0 ? kept.VmlDom.Root()->GetItems(0) : nullptr;
    if (!root)
        return;
    int i = 0;
    while (i < root->GetCount()) {
        TXpgDOMNode* n = root->GetItems(i);
        // Only direct children of the root are looked at. Shape types, layout data and shapes
        // nested in groups stay in the drawing.
        if (LocalName(n->Name) != u"shape") {
            ++i;
            continue;
        }
        const int col = IntText(ClientData(n, u"Column"));
        const int row = IntText(ClientData(n, u"Row"));
        TXc12Comment* c = col >= 0 && row >= 0 ? comments.Find(col, row) : nullptr;
        // A shape stays in the drawing when it names no cell, when its cell has no comment, or
        // when the comment already took an earlier shape. The first shape of a cell wins.
        if (!c || c->Shape) {
            ++i;
            continue;
        }
        const QString fill = n->Attributes.GetValue(QStringLiteral("fillcolor")).trimmed();
        // "#ffffe1" is read as hexadecimal 0xFFFFE1 and bare digits as decimal. Anything else,
        // such as a colour name, falls back to 0xFFFFE1, while a missing attribute leaves the
        // comment's colour alone.
        if (!fill.isEmpty()) {
            bool ok = false;
            const uint v = fill.startsWith(u'#') ? fill.mid(1).toUInt(&ok, 16) : fill.toUInt(&ok);
            c->Color = ok ? v : 0xFFFFE1;
        }
        // The default goes in first because the anchor text may be short or partly unreadable.
        // With "1, 15, 0" the first three numbers are replaced and the other five keep their
        // defaults.
        SetReadAnchor(*c, comments);
        if (const TXpgDOMNode* a = ClientData(n, u"Anchor")) {
            TStringXpgList parts;
            parts.SetDelimiter(QLatin1Char(','));
            parts.SetDelimitedText(a->Text);
            for (int k = 0; k < 8 && k < parts.GetCount(); ++k) {
                bool ok = false;
                const int v = parts.GetItems(k).trimmed().toInt(&ok);
                if (ok)
                    c->Anchor[k] = v;
            }
        }
        // Ownership moves from the drawing to the comment. The index i is not advanced, since the
        // next node now stands at i: with a type, shape A and shape B, taking A at 1 leaves B at
        // 1.
        c->Shape = root->Extract(i);
        // The node no longer hangs under root, so its parent link must not go on pointing there.
        c->Shape->Parent = nullptr;
        // Records the cell and shape as they are now; a later move or replaced shape then shows up
        // as a difference in WriteComments.
        kept.Shapes.push_back({c, col, row, c->Shape.get()});
    }
}

// A plain note shape for a comment that has none.
std::unique_ptr<TXpgDOMNode> DefaultShape(const TXc12Comment& c, int id) {
    auto s = std::make_unique<TXpgDOMNode>();
    s->Name = QStringLiteral("v:shape");
    // Declared here: a drawing may bind other prefixes at its root.
    s->AddAttribute(QStringLiteral("xmlns:v"), QStringLiteral("urn:schemas-microsoft-com:vml"));
    s->AddAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
    s->AddAttribute(QStringLiteral("id"), QStringLiteral("_x0000_s%1").arg(id));
    // Refers to the shape type that WriteVmlDrawing declares when it builds a new root; the two
    // ids must stay the same.
    s->AddAttribute(QStringLiteral("type"), QStringLiteral("#_x0000_t202"));
    s->AddAttribute(QStringLiteral("style"), QStringLiteral("position:absolute;visibility:hidden"));
    // The mask cuts the colour to the six hexadecimal digits that follow the "#", the form
    // MatchShapes reads back.
    s->AddAttribute(QStringLiteral("fillcolor"), QLatin1Char('#') + XmlIntToHex6(c.Color & 0xFFFFFF));
    s->AddChild(QStringLiteral("v:fill"))->AddAttribute(QStringLiteral("color2"), QStringLiteral("#ffffe1"));
    TXpgDOMNode* box = s->AddChild(QStringLiteral("v:textbox"));
    box->AddAttribute(QStringLiteral("style"), QStringLiteral("mso-direction-alt:auto"));
    TXpgDOMNode* data = s->AddChild(QStringLiteral("x:ClientData"));
    data->AddAttribute(QStringLiteral("ObjectType"), QStringLiteral("Note"));
    data->AddChild(QStringLiteral("x:MoveWithCells"));
    data->AddChild(QStringLiteral("x:SizeWithCells"));
    QStringList anchor;
    // The eight anchor numbers are joined with commas, which is where MatchShapes splits them
    // again.
    for (int v : c.Anchor)
        anchor << QString::number(v);
    data->AddChild(QStringLiteral("x:Anchor"))->Text = anchor.join(QStringLiteral(", "));
    data->AddChild(QStringLiteral("x:AutoFill"))->Text = QStringLiteral("False");
    // Row and column count from zero in VML as in the model, so they go out unshifted and
    // MatchShapes can look them up directly.
    data->AddChild(QStringLiteral("x:Row"))->Text = QString::number(c.Row);
    data->AddChild(QStringLiteral("x:Column"))->Text = QString::number(c.Col);
    return s;
}

// Changes an element that exists and adds none: a shape without the named element is left as it
// is.
void SetClientData(TXpgDOMNode& shape, QStringView local, const QString& text) {
    if (auto* n = const_cast<TXpgDOMNode*>(ClientData(&shape, local)))
        n->Text = text;
}

}  // namespace

}  // namespace XLSXSheetParts

// Builds the whole drawing in a tree of its own: the root first, either a copy of the kept one or
// a new one with the shape type notes need, then one shape per comment in comment order.
QByteArray TXLSWriteXLSX::WriteVmlDrawing(const TXc12Comments& comments, const TXpgDOMNode* keptRoot, int sheetNumber) {
    using namespace XLSXSheetParts;
    TXpgSimpleDOM dom;
    TXpgDOMNode* root = nullptr;
    if (keptRoot) {
        // A clone is added because the kept tree must survive for the next save, still without the
        // note shapes.
        root = dom.Root()->Add(keptRoot->Clone());
    } else {
        root = dom.Root()->AddChild(QStringLiteral("xml"));
        root->AddAttribute(QStringLiteral("xmlns:v"), QStringLiteral("urn:schemas-microsoft-com:vml"));
        root->AddAttribute(QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
        root->AddAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
        TXpgDOMNode* layout = root->AddChild(QStringLiteral("o:shapelayout"));
        layout->AddAttribute(QStringLiteral("v:ext"), QStringLiteral("edit"));
        TXpgDOMNode* idmap = layout->AddChild(QStringLiteral("o:idmap"));
        idmap->AddAttribute(QStringLiteral("v:ext"), QStringLiteral("edit"));
        // Claims the block of 1024 shape ids with this number. The ids made below fall in it:
        // sheet 2 owns the ids from 2048, and its first new note gets 2049.
        idmap->AddAttribute(QStringLiteral("data"), QString::number(sheetNumber));
        TXpgDOMNode* type = root->AddChild(QStringLiteral("v:shapetype"));
        type->AddAttribute(QStringLiteral("id"), QStringLiteral("_x0000_t202"));
        type->AddAttribute(QStringLiteral("coordsize"), QStringLiteral("21600,21600"));
        type->AddAttribute(QStringLiteral("o:spt"), QStringLiteral("202"));
        type->AddAttribute(QStringLiteral("path"), QStringLiteral("m,l,21600r21600,l21600,xe"));
        type->AddChild(QStringLiteral("v:stroke"))->AddAttribute(QStringLiteral("joinstyle"), QStringLiteral("miter"));
        TXpgDOMNode* path = type->AddChild(QStringLiteral("v:path"));
        path->AddAttribute(QStringLiteral("gradientshapeok"), QStringLiteral("t"));
        path->AddAttribute(QStringLiteral("o:connecttype"), QStringLiteral("rect"));
    }
    for (int i = 0; i < comments.Count(); ++i) {
        const TXc12Comment& c = *comments.GetItems(i);
        // The shape is cloned so the comment keeps its own. A new shape's id comes from the sheet
        // number and the comment's index: sheet 1, index 0 gives 1025.
        std::unique_ptr<TXpgDOMNode> shape = c.Shape ? c.Shape->Clone() : DefaultShape(c, sheetNumber * 1024 + 1 + i);
        // The comment may have moved to another cell since its shape was read, so the cell is
        // always taken from the model.
        SetClientData(*shape, u"Row", QString::number(c.Row));
        SetClientData(*shape, u"Column", QString::number(c.Col));
        root->Add(std::move(shape));
    }
    return dom.SaveToBytes();
}

// The comments part from the comments: what the read kept of each comment and
// of the part root, the rest from the model.
QByteArray TXLSWriteSheetData::WriteComments(const TXc12Comments& comments, bool asRead) {
    using namespace XLSXSheetParts;
    const auto* kept = asRead ? dynamic_cast<const TXLSXKeptComments*>(comments.Kept.get()) : nullptr;
    // A fresh document receives copies of the kept pieces, so the document as read stays unaltered
    // and can serve another save.
    TXPGDocXLSX doc;
    TCT_Comments& root = *doc.GetComments();
    if (kept) {
        // The root's attributes carry namespace declarations, on which prefixes in the copied
        // extension list may depend.
        doc.Root()->Attributes = kept->Doc->Root()->Attributes;
        root.Authors->Assign(*kept->Doc->GetComments()->Authors);
        root.ExtLst->Assign(*kept->Doc->GetComments()->ExtLst);
    } else {
        doc.DeclarePrefix(QStringLiteral("xmlns"), QLatin1String(MainNs));
    }
    // Both counters are captured by reference and advance while SaveToStream pulls the items, so
    // they must live until it returns.
    int author = 0, index = 0;
    // With a null name the handler only tells whether an author is left. The counter moves on only
    // when a name is handed out, so asking twice skips nothing.
    root.Authors->OnWrite = [&](QString* name, bool& more) {
        more = author < comments.Authors.Count();
        if (more && name)
            *name = comments.Authors.GetItems(author++)->Name;
    };
    root.CommentList->OnWriteComment = [&](TCT_Comment* e, bool& more) {
        more = index < comments.Count();
        if (more && e)
            WriteComment(comments, *comments.GetItems(index++), *e);
    };
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToStream(buffer, TSmlPart::Comments);
    return data;
}

// Comments made by the program (from the workbook interface or an .xls note)
// that have no font runs get the comment font before the style sheet is
// written: the author's "Name:" that Excel puts at the start in bold, the
// rest plain. A comment read with its element keeps its text as it was.
void TXLSWriteXLSX::SetCommentFonts() {
    TXc12Fonts& fonts = FManager.StyleSheet().Fonts();
    const TXc12FontLookupPass fontLookup(fonts);
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        TXc12Comments& comments = sheets.GetItems(s)->Comments();
        for (int i = 0; i < comments.Count(); ++i) {
            TXc12Comment& c = *comments.GetItems(i);
            // A comment read without runs must stay without them: added runs would differ from its
            // snapshot and make WriteComment rebuild the text. Comments given runs here are
            // skipped on a later save.
            if (!c.Runs.empty() || c.Kept || c.Text.isEmpty())
                continue;
            const QString prefix = c.Author && !c.Author->Name.isEmpty() ? c.Author->Name + u':' : QString();
            int plain = 0;
            // For author "Me" and text "Me: check" the prefix is "Me:". The bold run starts at 0
            // and the plain one at 3. Without the prefix in front, a single plain run starts at 0.
            if (!prefix.isEmpty() && c.Text.startsWith(prefix)) {
                c.Runs.push_back({0, fonts.GetCommentFont(true)});
                plain = int(prefix.size());
            }
            // A text that is nothing but the prefix gets no plain run, as that run would start
            // past its end.
            if (plain < c.Text.size())
                c.Runs.push_back({plain, fonts.GetCommentFont(false)});
        }
    }
}

// A comment as read keeps its element; its text goes back as read while it is unchanged.
void TXLSWriteSheetData::WriteComment(const TXc12Comments& comments, const TXc12Comment& c, TCT_Comment& e) {
    using namespace XLSXSheetParts;
    auto* k = dynamic_cast<TXLSXKeptComment*>(c.Kept.get());
    // The kept element goes in first and the model's values are laid over it. In the other order
    // the copy would undo them.
    if (k)
        e.Assign(*k->E);
    e.SetRef(ColRowToRefStr(c.Col, c.Row));
    // A comment without an author keeps the author id it was read with, or none.
    if (c.Author) {
        // The id is the author's position in the list, which is the order in which the part's
        // author handler writes the names. Both must walk the same list.
        int id = 0;
        for (int a = 0; a < comments.Authors.Count(); ++a)
            if (comments.Authors.GetItems(a) == c.Author)
                id = a;
        e.SetAuthorId(uint32_t(id));
    }
    if (!c.Guid.isEmpty())
        e.SetGuid(c.Guid);
    if (c.ShapeId >= 0)
        e.SetShapeId(uint32_t(c.ShapeId));
    // Text is rebuilt only when it or its runs differ from the snapshot. It is cleared first
    // because e already holds the kept text from Assign.
    if (!k || k->Text != c.Text || !SameRuns(k->Runs, c.Runs)) {
        e.Text->Clear();
        TXLSWriteXLSX::WriteRichText(c.Text, c.Runs.data(), int(c.Runs.size()), *e.Text);
    }
}

// Loads the comments, then ties them to authors, then hands them their VML shapes. The sheet's
// comments must be empty on entry, because author ids are matched to comments by index.
void TXLSReadXLSX::ReadComments(std::vector<TXLSKeptRel>& rels, const QString& vmlRelId, TXc12DataWorksheet& sheet) {
    using namespace XLSXSheetParts;
    const TXLSKeptRel* commentsRel = nullptr;
    const TXLSKeptRel* vmlRel = nullptr;
    for (const TXLSKeptRel& r : rels) {
        if (!commentsRel && IsRelOfType(r, "/comments"))
            commentsRel = &r;
        // The drawing is picked by the id the caller passes, not by type alone, since a sheet can
        // have another VML drawing, for example for header pictures.
        if (!vmlRelId.isEmpty() && r.Id == vmlRelId && IsRelOfType(r, "/vmlDrawing"))
            vmlRel = &r;
    }
    if (!commentsRel)
        return;
    TXc12Comments& comments = sheet.Comments();
    auto kept = std::make_shared<TXLSXKeptComments>();
    kept->Part = commentsRel->Part;
    const QString part = commentsRel->Part->PartName;
    QStringList authors;
    std::vector<int> authorIds;
    TXPGDocXLSX& doc = *kept->Doc;
    doc.GetComments()->Authors->OnRead = [&](const QString& a) { authors << a; };
    // Called once for each comment during the load. Author ids are only collected here and
    // resolved after it, when the full list of names is in the model.
    doc.GetComments()->CommentList->OnReadComment = [&](TCT_Comment& e) {
        authorIds.push_back(ReadComment(e, *comments.Add()));
    };
    QByteArray data = commentsRel->Part->Data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    try {
        // The runs' fonts are looked up while fonts are only appended.
        TXc12FontLookupPass fontLookup(FManager.StyleSheet().Fonts());
        doc.LoadFromStream(buffer);
        // Well-formed XML with a different root is refused too. Throwing inside the try lets the
        // handler below add the part's name to the message.
        if (doc.Root()->Read != TSmlPart::Comments)
            throw Exception(QStringLiteral("no comments"));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the comments part \"%1\": %2").arg(part, e.Message()));
    }
    // The document lives on in kept, while both handlers hold references to locals of this method.
    // They have to be removed before it returns.
    doc.GetComments()->Authors->OnRead = nullptr;
    doc.GetComments()->CommentList->OnReadComment = nullptr;
    for (const QString& a : authors)
        comments.Authors.Add()->Name = a;
    for (int i = 0; i < comments.Count(); ++i) {
        TXc12Comment* c = comments.GetItems(i);
        c->AuthorId = authorIds[size_t(i)];
        // No author: a comment without an author id (Gnumeric), or a part
        // without authors.
        if (c->AuthorId < 0 || comments.Authors.Count() == 0) {
            // An id given in a part without authors is dropped from the model as well; the kept
            // element still has it and writes it back.
            c->AuthorId = -1;
            static_cast<TXLSXKeptComment*>(c->Kept.get())->NoAuthor = true;
            continue;
        }
        // Valid ids run from 0 to one less than the count: id 2 in a part with two authors is an
        // error.
        if (c->AuthorId >= comments.Authors.Count())
            throw Exception(
                QStringLiteral("The comment at %1 of the part \"%2\" names author %3, but the part has %4 authors")
                    .arg(ColRowToRefStr(c->Col, c->Row), part)
                    .arg(c->AuthorId)
                    .arg(comments.Authors.Count()));
        c->Author = comments.Authors.GetItems(c->AuthorId);
        static_cast<TXLSXKeptComment*>(c->Kept.get())->Author = c->Author->Name;
    }
    kept->Authors = authors;
    kept->Count = comments.Count();
    if (vmlRel) {
        kept->Vml = vmlRel->Part;
        // The comments must be complete by now, since MatchShapes finds each one by its cell.
        ReadVmlDrawing(*vmlRel->Part, kept->VmlDom);
        MatchShapes(*kept, comments);
    }
    // Attached last, so a read that throws leaves no half-filled record on the sheet's comments.
    comments.Kept = kept;
}

// Fills the comment and its snapshot and returns the author id, or -1 for none. The caller
// resolves the id, as the model has no authors yet.
int TXLSReadXLSX::ReadComment(const TCT_Comment& e, TXc12Comment& c) {
    using namespace XLSXSheetParts;
    if (!RefStrToColRow(e.Ref, c.Col, c.Row) || c.Col < 0 || c.Row < 0)
        throw Exception(QStringLiteral("The comment at \"%1\" names no cell").arg(e.Ref.left(40)));
    // A comment without a note shape of its own is written with one of this size.
    int dpiX = 96, dpiY = 96;
    FManager.StyleSheet().GetDPI(dpiX, dpiY);
    c.SetDefaultAnchor(dpiX, dpiY);
    auto k = std::make_shared<TXLSXKeptComment>();
    k->E->Assign(e);
    c.Guid = e.Guid;
    // Capping keeps the value from turning negative as an int: 0xFFFFFFFF would otherwise become
    // -1, which means no shape id.
    c.ShapeId = e.Has(TCT_Comment::aShapeId) ? int(std::min<uint32_t>(e.ShapeId, 0x7FFFFFFF)) : -1;
    const TCT_Rst& t = *e.Text;
    if (t.R.Made() && t.R->Count() > 0) {
        for (int i = 0; i < t.R->Count(); ++i) {
            const TCT_RElt& run = *t.R->GetItems(i);
            // The run starts at the length of the text so far, so it must be added before its own
            // text. Runs "Me:" and " ok" with properties start at 0 and 3. A run without
            // properties adds text but no entry.
            if (Present(run.RPr))
                c.Runs.push_back({int32_t(c.Text.size()), FindRunFont(XLSXReadPackage::RunFontOf(*run.RPr))});
            if (run.T.Made())
                c.Text += run.T->Content;
        }
    } else {
        c.Text = t.T->Content;
    }
    // The snapshot is taken once the text and runs are complete; an earlier copy would make every
    // comment look edited.
    k->Text = c.Text;
    k->Runs = c.Runs;
    k->Col = c.Col;
    k->Row = c.Row;
    c.Kept = k;
    return e.Has(TCT_Comment::aAuthorId) ? int(std::min<uint32_t>(e.AuthorId, 0x7FFFFFFF)) : -1;
}

void TXLSReadXLSX::ReadVmlDrawing(const TXLSKeptPart& part, TXpgSimpleDOM& dom) {
    try {
        dom.LoadFromBytes(part.Data);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the drawing part \"%1\": %2").arg(part.PartName, e.Message()));
    }
}

// Returns the sheet's relationships for saving: each one read is passed on, replaced or dropped in
// its place, and parts for new comments are appended. Replacement and new parts are handed to
// made, which owns them.
std::vector<TXLSKeptRel> XLSXSheetParts::WriteComments(TXc12DataWorksheet& sheet, const std::vector<TXLSKeptRel>& rels,
                                                       std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                                                       TXLSXNewPartNames& names) {
    TXc12Comments& comments = sheet.Comments();
    auto* kept = dynamic_cast<TXLSXKeptComments*>(comments.Kept.get());
    std::vector<TXLSKeptRel> out;
    bool written = false;
    for (const TXLSKeptRel& r : rels) {
        if (kept && kept->Part && r.Part == kept->Part && IsRelOfType(r, "/comments")) {
            // With no comments left, the relationship is omitted and the part goes with it. The
            // drawing is decided on its own below, as it may hold other shapes.
            if (comments.Count() == 0)
                continue;
            // Set for an unchanged part too; otherwise the block after the loop would add a second
            // comments part.
            written = true;
            if (kept->Unchanged(comments)) {
                out.push_back(r);
                continue;
            }
            ReplaceKeptPart(out, made, r, TXLSWriteSheetData::WriteComments(comments, true));
            continue;
        }
        if (kept && kept->Vml && r.Part == kept->Vml) {
            // The same means each comment still has its read shape at its read cell. A comment
            // that never had a shape makes the counts differ, and the drawing is rewritten with a
            // default shape for it.
            bool same = int(kept->Shapes.size()) == comments.Count();
            for (int i = 0; same && i < comments.Count(); ++i) {
                const TXc12Comment& c = *comments.GetItems(i);
                const auto& s = kept->Shapes[size_t(i)];
                same = s.Comment == &c && s.Shape == c.Shape.get() && s.Col == c.Col && s.Row == c.Row;
            }
            if (same || kept->VmlDom.Root()->GetCount() == 0) {
                out.push_back(r);
                continue;
            }
            // The shapes the VML kept, then one note shape per comment.
            ReplaceKeptPart(
                out, made, r,
                TXLSWriteXLSX::WriteVmlDrawing(comments, kept->VmlDom.Root()->GetItems(0), sheet.Index + 1));
            continue;
        }
        out.push_back(r);
    }
    // Comments the read did not bring (a sheet without a comments part): new
    // parts for the comments and their note shapes.
    if (!written && comments.Count() > 0) {
        TOPC_XLSX* package = names.Package;
        const int n = names.TakeNumber(QStringLiteral("xl/comments"), QStringLiteral(".xml"));
        AddMadePart(out, made, "comments", TXLSWriteSheetData::WriteComments(comments, false),
                    [package, n](TOPCItem* parent, const QString& id) { return package->AddComments(parent, n, id); });
        // A kept drawing was already dealt with in the loop, note shapes included, so only a sheet
        // without one gets a new drawing.
        const bool keptVml = kept && kept->Vml;
        if (!keptVml) {
            const int v = names.TakeNumber(QStringLiteral("xl/drawings/vmlDrawing"), QStringLiteral(".vml"));
            const TXLSKeptRel vml =
                AddMadePart(out, made, "vmlDrawing", TXLSWriteXLSX::WriteVmlDrawing(comments, nullptr, sheet.Index + 1),
                            [package, v, &names](TOPCItem* parent, const QString& id) {
                                // The callback holds names by reference, so names must still exist
                                // whenever the package adds the part.
                                TOPCItem* item = package->AddVmlDrawing(parent, v, id);
                                // The sheet's legacyDrawing names the id the part got.
                                names.VmlRelId = item->GetId();
                                return item;
                            });
            names.VmlRelId = vml.Id;
        }
    }
    return out;
}
