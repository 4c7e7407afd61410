/*
 * Builds a table of the element paths in an XML file and proposes from it which elements are the
 * records. AddDocument fills the table by walking a loaded tree, while ReadFile fills it from
 * parse callbacks, with a stack of open elements, and frees elements as they end. Both gather what
 * one element holds in a TOpen and fold it into the element's path with Learn. Paths refer to
 * their children by index and the root is index 0, so entries are only appended.
 */
#include "formats/xml/UXmlDocShape.h"

#include <algorithm>
#include <atomic>

#include "common/src/xml/UXmlDocument.h"
#include "formats/xml/UXmlDocCache.h"
#include "formats/xml/UXmlReaderNodes.h"
#include "platform/UFileStamp.h"

using namespace xmlreader;

namespace {

// Shared by all shapes of the process; atomic, so reads on several threads are all counted.
std::atomic<int> Reads{0};

// Blank text does not count, or the line breaks and indents between child elements would pass for
// values.
bool HoldsText(const TXmlNode* n) {
    const std::string* raw = n->EscapedValueRef();
    return raw && !IsBlankText(*raw);
}

}  // namespace

// Finds or adds the path of a child element under its parent path. Once the table is full, names
// already known under the parent are still found, and new ones give -1.
int TXmlDocShape::ChildPath(int parent, const TXmlNode* element) {
    const std::string& name = static_cast<const TxdElement*>(element)->NameRef();
    for (const int c : FPaths[size_t(parent)].Children)
        if (SameTextUtf8(FPaths[size_t(c)].Utf8, name))
            return c;
    if (int(FPaths.size()) >= MaxPaths)
        return -1;
    const int path = AddPath(name);
    // The parent is indexed again here because AddPath may have moved the vector's storage; a
    // reference taken before it would dangle.
    FPaths[size_t(parent)].Children.push_back(path);
    return path;
}

int TXmlDocShape::AddPath(const std::string& name) {
    TPath path;
    path.Name = Utf8ToWideString(name);
    path.Utf8 = name;
    FPaths.push_back(std::move(path));
    return int(FPaths.size()) - 1;
}

void TXmlDocShape::Learn(const TOpen& open) {
    if (open.Path < 0)
        return;
    TPath& path = FPaths[size_t(open.Path)];
    path.Attributes = path.Attributes || open.Attributes;
    path.Text = path.Text || open.Text;
    (open.Elements ? path.Elements : path.Leaf) = true;
    // The largest count under a single parent is kept, not the sum: parents with 1 and 3 such
    // children give 3.
    for (const auto& [child, count] : open.Counts)
        FPaths[size_t(child)].MostInParent = std::max(FPaths[size_t(child)].MostInParent, count);
}

void TXmlDocShape::Count(int path, TOpen& parent) {
    // Set before the test for -1, so an element whose children were not learnt is still not taken
    // for a leaf.
    parent.Elements = true;
    if (path < 0)
        return;
    auto it =
        std::find_if(parent.Counts.begin(), parent.Counts.end(), [path](const auto& e) { return e.first == path; });
    if (it == parent.Counts.end())
        parent.Counts.push_back({path, 1});
    else
        ++it->second;
}

void TXmlDocShape::AddTree(const TXmlNode* element, int path, int depth) {
    TOpen open;
    open.Path = path;
    for (int i = 0; i < element->GetNodeCount(); ++i) {
        const TXmlNode* c = element->GetNodes(i);
        if (c->GetKind() == nkAttribute) {
            open.Attributes = true;
        } else if (IsTextPiece(c)) {
            open.Text = open.Text || HoldsText(c);
        } else if (c->GetKind() == nkElement) {
            // The root has depth 0, so with MaxDepth 32 the deepest element learnt is at depth 31.
            // A child beyond that, or beyond MaxPaths, is not walked but still goes to Count.
            const int child = depth + 1 < MaxDepth ? ChildPath(path, c) : -1;
            if (child >= 0)
                AddTree(c, child, depth + 1);
            Count(child, open);
        }
    }
    Learn(open);
}

void TXmlDocShape::AddDocument(const TXmlDocument& document) {
    const TxdElement* root = document.Root();
    if (!root)
        return;
    // Only the first root names the table. The root of a later document is merged into path 0
    // whatever its name.
    if (FPaths.empty())
        AddPath(root->NameRef());
    AddTree(root, 0, 0);
}

void TXmlDocShape::Started(TXmlNode* element) {
    TOpen open;
    open.Element = element;
    if (FOpen.empty()) {
        if (FPaths.empty())
            AddPath(static_cast<const TxdElement*>(element)->NameRef());
        // The stack size before the push is the new element's depth, so this limit matches that of
        // AddTree. Below an element that is not learnt, Path stays -1 for the whole subtree.
        open.Path = 0;
    } else if (FOpen.back().Path >= 0 && int(FOpen.size()) < MaxDepth) {
        open.Path = ChildPath(FOpen.back().Path, element);
    }
    open.Mark = element->Document()->StringTable().Count();
    FOpen.push_back(std::move(open));
}

// Attributes and text are learnt as they come: the texts do not stay.
void TXmlDocShape::Loaded(const TXmlNode* node) {
    // Only nodes directly under the innermost open element are its own.
    if (FOpen.empty() || node->Parent() != FOpen.back().Element)
        return;
    if (node->GetKind() == nkAttribute)
        FOpen.back().Attributes = true;
    else if (IsTextPiece(node) && HoldsText(node))
        FOpen.back().Text = true;
}

void TXmlDocShape::Ended(TXmlNode* element) {
    if (FOpen.empty() || FOpen.back().Element != element)
        return;
    const TOpen open = std::move(FOpen.back());
    // Popped before counting, so that the back of the stack is now the parent.
    FOpen.pop_back();
    Learn(open);
    if (!FOpen.empty())
        Count(open.Path, FOpen.back());
    TXmlNode* parent = element->Parent();
    if (FOpen.empty() || !parent)
        return;
    // Learnt: freed with what it holds, and the texts added since its parent's name.
    TxdNodeList& nodes = static_cast<TxdContainerNode*>(parent)->Nodes();
    // The element that just ended is expected last in its parent's list; the test keeps any other
    // node from being deleted.
    if (nodes.Count() > 0 && nodes[nodes.Count() - 1] == element)
        nodes.DeleteFrom(nodes.Count() - 1, FFreeing);
    parent->Document()->StringTable().Truncate(FOpen.back().Mark);
}

void TXmlDocShape::ReadFile(const QString& fileName, TFileStamp* stamp) {
    ++Reads;
    auto document = TXmlDocCache::NewDocument();
    document->InternTexts = false;
    document->ReadAhead = true;
    document->OnNodeNew = [this](TXmlNode* n) {
        if (n->GetKind() == nkElement)
            Started(n);
    };
    document->OnNodeLoaded = [this](TXmlNode* n) {
        if (n->GetKind() == nkElement)
            Ended(n);
        else
            Loaded(n);
    };
    if (stamp)
        document->OnRead = [stamp](const char* data, int64_t size) { stamp->AddRead(data, size); };
    // A read that raised may have left elements open, and they would become false parents for this
    // file.
    FOpen.clear();
    const TXmlNode::TBlockCache blocks;
    document->LoadFromFile(fileName);
    // Elements whose end the parse did not find hold what was read of them.
    while (!FOpen.empty()) {
        // Innermost first, so each element is counted in its parent before that parent is learnt.
        const TOpen open = std::move(FOpen.back());
        FOpen.pop_back();
        Learn(open);
        if (!FOpen.empty())
            Count(open.Path, FOpen.back());
    }
}

int TXmlDocShape::FileReads() { return Reads; }

// True when the element has attributes, text or no children at all, or when some child path has a
// leaf, whose content can serve as a field.
bool TXmlDocShape::GivesValues(const TPath& path) const {
    if (path.Attributes || path.Text || path.Leaf)
        return true;
    return std::any_of(path.Children.begin(), path.Children.end(), [this](int c) { return FPaths[size_t(c)].Leaf; });
}

QString TXmlDocShape::ProposedPath(QString& why) const {
    why.clear();
    if (FPaths.empty())
        return {};
    auto tag = [this](int path) { return QLatin1Char('<') + FPaths[size_t(path)].Name + QLatin1Char('>'); };
    auto tags = [&tag](const std::vector<int>& paths) {
        QStringList out;
        for (const int p : paths)
            out << tag(p);
        return out.join(QStringLiteral(", "));
    };
    QString path = tag(0);
    int at = 0;
    for (int depth = 0; depth < MaxDepth; ++depth) {
        const TPath& node = FPaths[size_t(at)];
        std::vector<int> repeated;
        std::vector<int> records;  // repeated, with attributes or child elements
        for (const int c : node.Children) {
            // A child that stands at most once under each parent cannot be a list of records.
            if (FPaths[size_t(c)].MostInParent < 2)
                continue;
            repeated.push_back(c);
            if (FPaths[size_t(c)].Attributes || FPaths[size_t(c)].Elements)
                records.push_back(c);
        }
        // Plain repeated values are records only when nothing stands beside them. A root r with
        // two v leaves gives <r>|<v>; add a note leaf and r itself becomes the one record through
        // GivesValues.
        if (records.empty() && repeated.size() == 1 && node.Children.size() == 1)
            records = repeated;
        if (records.size() == 1)
            return path + QLatin1Char('|') + tag(records.front());
        const QString where = at == 0 ? QStringLiteral("its root ") + path : QStringLiteral("its element ") + path;
        if (records.size() > 1) {
            why = where + QStringLiteral(" holds the repeated elements ") + tags(records);
            return {};
        }
        // One element with nothing of its own: the records are further down.
        if (!node.Attributes && !node.Text && node.Children.size() == 1) {
            // The only child does not repeat here, as a repeated one would have been returned
            // above. For <r><a>5</a></r> the walk moves to a, whose text then makes <r>|<a> the
            // proposal.
            at = node.Children.front();
            path += QLatin1Char('|') + tag(at);
            continue;
        }
        if (GivesValues(node))
            return path;
        why = where + (node.Children.empty()
                           ? QStringLiteral(" holds no values and no elements")
                           : QStringLiteral(" holds no values of its own and the elements ") + tags(node.Children));
        return {};
    }
    why = QStringLiteral("its elements nest deeper than %1 levels, each alone").arg(MaxDepth);
    return {};
}

QString TXmlDocShape::RootAndFirstChild() const {
    if (FPaths.empty())
        return {};
    QString path = QLatin1Char('<') + FPaths.front().Name + QLatin1Char('>');
    if (!FPaths.front().Children.empty())
        path += QStringLiteral("|<") + FPaths[size_t(FPaths.front().Children.front())].Name + QLatin1Char('>');
    return path;
}
