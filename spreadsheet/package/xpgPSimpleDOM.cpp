/*
 * Builds a node tree from the events of the XML reader and writes it back out. Load clears the
 * tree, puts the root on FStack and runs a parse; BeginElement then adds a node under the top of
 * the stack and pushes it, and EndElement pops it. Parents own their children through unique_ptr,
 * so the raw pointers on the stack stay valid while child vectors grow. Saving walks the tree
 * recursively through WriteNode.
 */
#include "spreadsheet/package/xpgPSimpleDOM.h"

#include <QBuffer>
#include <QScopeGuard>

#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPWriteXML.h"

TXpgDOMAttribute* TXpgDOMAttributes::Add(const QString& name, const QString& value) {
    FItems.push_back(std::make_unique<TXpgDOMAttribute>(name, value));
    return FItems.back().get();
}

TXpgDOMAttribute* TXpgDOMAttributes::AddInt(const QString& name, int value) {
    return Add(name, QString::number(value));
}

void TXpgDOMAttributes::Assign(const TXpgDOMAttributes& other) {
    Clear();
    for (const auto& a : other.FItems)
        Add(a->Name, a->Value);
}

// A linear search that gives the first match, so with repeated names GetValue reads, and SetValue
// changes, just the first one.
TXpgDOMAttribute* TXpgDOMAttributes::Find(const QString& name) const {
    for (const auto& a : FItems)
        if (a->Name == name)
            return a.get();
    return nullptr;
}

QString TXpgDOMAttributes::GetValue(const QString& name) const {
    const TXpgDOMAttribute* a = Find(name);
    return a ? a->Value : QString();
}

int TXpgDOMAttributes::GetIntValue(const QString& name, int def) const {
    const TXpgDOMAttribute* a = Find(name);
    if (!a)
        return def;
    int32_t v = 0;
    // The default covers a missing attribute only; one that is present but does not parse as an
    // integer gives 0, not def.
    return TryXmlStrToInt(a->Value, v) ? v : 0;
}

void TXpgDOMAttributes::SetIntValue(const QString& name, int64_t value) { SetValue(name, QString::number(value)); }

void TXpgDOMAttributes::SetValue(const QString& name, const QString& value) {
    if (TXpgDOMAttribute* a = Find(name))
        a->Value = value;
    else
        Add(name, value);
}

TXpgDOMNode* TXpgDOMNode::AddChild(const QString& name) {
    auto node = CreateNode(this);
    node->Name = name;
    return Add(std::move(node));
}

TXpgDOMNode* TXpgDOMNode::Add(std::unique_ptr<TXpgDOMNode> node) {
    // Sets the new parent and takes ownership. A node held by another parent must come out through
    // Extract first, which hands the ownership back.
    node->Parent = this;
    FChildren.push_back(std::move(node));
    return FChildren.back().get();
}

std::unique_ptr<TXpgDOMNode> TXpgDOMNode::Extract(int i) {
    if (i < 0 || i >= GetCount())
        throw Exception(QStringLiteral("Index out of range"));
    auto node = std::move(FChildren[size_t(i)]);
    FChildren.erase(FChildren.begin() + i);
    node->Parent = nullptr;
    return node;
}

std::unique_ptr<TXpgDOMNode> TXpgDOMNode::Clone() const {
    // The virtual CreateNode lets a subclass produce its own node type. Only name, text,
    // attributes and children are copied, so fields a subclass adds are not carried over here.
    auto copy = CreateNode(nullptr);
    copy->Name = Name;
    copy->Text = Text;
    copy->Attributes.Assign(Attributes);
    for (const auto& c : FChildren)
        copy->Add(c->Clone());
    return copy;
}

TXpgDOMNode* TXpgDOMNode::FindPath(const QString& path, bool raiseIfMissing) const {
    const TXpgDOMNode* node = this;
    QString rest = path;
    while (true) {
        const QString head = XmlSplitAtChar(QLatin1Char('/'), rest);
        const TXpgDOMNode* found = nullptr;
        // Takes the first child with the name and never backs up: for "a/b" with two "a" children,
        // a "b" under the second one is not found.
        for (const auto& c : node->FChildren)
            if (c->Name == head) {
                found = c.get();
                break;
            }
        if (!found) {
            if (raiseIfMissing) {
                // Names the part of the path not yet matched: if "a/b/c" fails at "b", the message
                // shows "b/c".
                const QString remaining = rest.isEmpty() ? head : head + QLatin1Char('/') + rest;
                throw Exception(QStringLiteral("XML error: Can not find expected node \"%1\"").arg(remaining));
            }
            return nullptr;
        }
        if (rest.isEmpty())
            return const_cast<TXpgDOMNode*>(found);
        node = found;
    }
}

TXpgDOMNode* TXpgSimpleDOM::Root() const {
    if (!FRoot) {
        FRoot = CreateRootNode();
        FRoot->Name = QStringLiteral("__ROOT__");
    }
    return FRoot.get();
}

void TXpgSimpleDOM::Clear() {
    // Removes the children but keeps the root node, so a pointer from Root() survives a reload.
    // The root's own text and attributes are not reset.
    Root()->Clear();
    FStack.clear();
    FNodes = 0;
}

// Builds the tree with one of the reader's parses; the stack is emptied also
// when the parse fails, and the tree keeps what was read.
template <class TParse>
int64_t TXpgSimpleDOM::Load(TParse parse) {
    Clear();
    FStack.push_back(Root());
    const auto popRoot = qScopeGuard([this] { FStack.clear(); });
    return parse();
}

int64_t TXpgSimpleDOM::LoadFromStream(QIODevice& stream) {
    return Load([&] { return TXpgReadXML::LoadFromStream(stream); });
}

int64_t TXpgSimpleDOM::LoadFromStreamLenient(QIODevice& stream) {
    return Load([&] { return TXpgReadXML::LoadFromStreamLenient(stream); });
}

void TXpgSimpleDOM::LoadFromBytes(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    LoadFromStream(b);
}

void TXpgSimpleDOM::LoadFromString(const QString& text) { LoadFromBytes(text.toUtf8()); }

void TXpgSimpleDOM::BeginElement() {
    // Counted before the node is made: with MaxNodes at 2 the third element throws and is not
    // added. The root is not counted.
    if (++FNodes > MaxNodes)
        throw Exception(QStringLiteral("XML document has more than %1 elements").arg(MaxNodes));
    TXpgDOMNode* node = FStack.back()->AddChild(GetQName());
    if (HasText()) {
        QString t = GetText();
        int a = 0, b = int(t.size());
        // Trims characters up to code 32 at both ends, so "  a b " becomes "a b" and text made of
        // blanks alone becomes empty.
        while (!KeepBlanks && a < b && t[a].unicode() <= 32)
            ++a;
        while (!KeepBlanks && b > a && t[b - 1].unicode() <= 32)
            --b;
        node->Text = t.mid(a, b - a);
    }
    node->Attributes.Reserve(FAttributes.GetCount());
    for (int i = 0; i < FAttributes.GetCount(); ++i) {
        QString v = FAttributes.GetValues(i);
        if (NormalizeAttributes)
            XmlNormalizeAttrValue(v);
        node->Attributes.Add(FAttributes.GetAttributes(i), v);
    }
    FStack.push_back(node);
}

void TXpgSimpleDOM::EndElement() {
    // The root stays at the bottom, so BeginElement always finds a parent on the stack during a
    // load.
    if (FStack.size() > 1)
        FStack.pop_back();
}

namespace {

void WriteNode(TXpgWriteXML& w, const TXpgDOMNode& node) {
    for (int i = 0; i < node.Attributes.Count(); ++i)
        w.AddAttribute(node.Attributes.GetItems(i)->Name, node.Attributes.GetItems(i)->Value);
    // Text is written for nodes without children only; the text of a node that has children is
    // left out. Attributes are handed over before the tag that carries them.
    if (node.GetCount() == 0) {
        w.Text = node.Text;
        w.SimpleTag(node.Name);
        return;
    }
    w.BeginTag(node.Name);
    for (int i = 0; i < node.GetCount(); ++i)
        WriteNode(w, *node.GetItems(i));
    w.EndTag();
}

}  // namespace

void TXpgSimpleDOM::SaveToStream(QIODevice& stream) const {
    TXpgWriteXML w;
    w.BeginWrite(stream);
    if (Root()->GetCount() > 0)
        WriteNode(w, *Root()->GetItems(0));
}

QByteArray TXpgSimpleDOM::SaveToBytes() const {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    SaveToStream(b);
    return out;
}

void XpgCopyDOM(const TXpgSimpleDOM& source, TXpgSimpleDOM& target) {
    // Copying onto itself would clear the tree before it could be read.
    if (&source == &target)
        return;
    target.Clear();
    for (int i = 0; i < source.Root()->GetCount(); ++i)
        target.Root()->Add(source.Root()->GetItems(i)->Clone());
}
