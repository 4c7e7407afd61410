/*
 * Builds, searches, edits and copies the nodes of an XML tree, and frees them without deep
 * recursion. Containers keep children in a TxdNodeList with attributes and whitespace at the
 * front, and FTagNodeCount marks where that region ends. Names and texts live in the document's
 * string table, and nodes hold ids into it, so reading or writing a text goes through FDocument.
 * Character data is stored escaped: setters escape, getters expand, and the view and id getters
 * skip that work where the stored text already is the value. An element's value is the child at
 * FValueIndex, which must move when nodes are put before it.
 */
#include "common/src/xml/UXmlNode.h"

#include <algorithm>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
// Without the address checker these still evaluate their arguments as void, so the callers need no
// conditions of their own.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "common/src/xml/UxdStreams.h"

namespace {
const char* const NotSetName = "cannot set name on this type of element";
const char* const NotSetValue = "cannot set value on this type of element";
const char* const NotAdd = "cannot add node to this type of element";
const char* const NotManipulate = "cannot manipulate nodes in this type of element";

// Being noreturn, this lets a function with a result, such as TXmlNode::NodeAdd, end in a call to
// it without a return statement.
[[noreturn]] void Raise(const char* text) { throw Exception(QString::fromLatin1(text)); }
}  // namespace

const char* NodeKindName(TxdNodeKind kind) {
    // The order must follow TxdNodeKind, since the kind is the index: nkCharData is 13 and
    // names[13] is "CharData". A kind added to the enum needs its text at the same place here.
    // TxdCharData::GetName returns these texts as node names.
    static const char* const names[] = {"Element",     "Attribute",   "Comment",     "CData",      "ConditionalSection",
                                        "Declaration", "Stylesheet",  "DocType",     "DtdElement", "DtdAttList",
                                        "DtdEntity",   "DtdNotation", "Instruction", "CharData",   "WhiteSpace",
                                        "QuotedText",  "Unknown",     "EndTag",      "Error"};
    const int i = int(kind);
    return i >= 0 && i <= int(nkError) ? names[i] : "";
}

// The caller owns the new node. A null document does not give a null result: the node constructor
// raises for it. Null is returned just for kinds without a class, so callers such as CopyFrom and
// AddChild test for it.
TXmlNode* CreateNodeOfKind(TxdNodeKind kind, TXmlDocument* d) {
    switch (kind) {
    // The document chooses the class of its elements, so copied and added elements get that class
    // too.
    case nkElement: return d ? d->ElementClass()(d) : new TxdElement(d);
    case nkAttribute: return new TxdAttribute(d);
    case nkComment: return new TxdComment(d);
    case nkCData: return new TxdCData(d);
    case nkConditionalSection: return new TxdConditionalSection(d);
    case nkDeclaration: return new TxdDeclaration(d);
    case nkStylesheet: return new TxdStyleSheet(d);
    case nkDocType: return new TxdDocType(d);
    case nkDtdElement: return new TxdDtdElement(d);
    case nkDtdAttList: return new TxdDtdAttList(d);
    case nkDtdEntity: return new TxdDtdEntity(d);
    case nkDtdNotation: return new TxdDtdNotation(d);
    case nkInstruction: return new TxdInstruction(d);
    case nkCharData: return new TxdCharData(d);
    case nkWhiteSpace: return new TxdWhiteSpace(d);
    case nkQuotedText: return new TxdQuotedText(d);
    default: return nullptr;
    }
}

// --- TxdNodeList

TxdNodeList::~TxdNodeList() { Clear(); }

TXmlNode* TxdNodeList::FirstOfKind(TxdNodeKind kind) const {
    for (TXmlNode* n : FItems)
        if (n->GetKind() == kind)
            return n;
    return nullptr;
}

int TxdNodeList::IndexOf(const TXmlNode* node) const {
    const auto it = std::find(FItems.begin(), FItems.end(), node);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TxdNodeList::Add(TXmlNode* node) {
    FItems.push_back(node);
    return int(FItems.size()) - 1;
}

void TxdNodeList::Insert(int index, TXmlNode* node) {
    // An index outside the list is moved to the nearest end: with 3 entries, 5 appends and -1 puts
    // the node first.
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, node);
}

void TxdNodeList::FreeTrees(std::vector<TXmlNode*>& nodes) {
    // Children are moved out before their parent is freed, so a deep tree
    // never recurses.
    while (!nodes.empty()) {
        TXmlNode* n = nodes.back();
        nodes.pop_back();
        // The children join the same vector and are taken from it in later passes. The node's own
        // list is then empty, so its destructor finds nothing below it to free.
        n->ReleaseChildren(nodes);
        delete n;
    }
}

void TxdNodeList::Delete(int index) {
    TXmlNode* n = Extract(index);
    if (!n || !FOwnsNodes)
        return;
    // A node without children is freed without the list of those left.
    std::vector<TXmlNode*> rest;
    // The entry has already left the list here, so the list holds no pointer to the node while it
    // is being freed. A childless node leaves rest empty, and no memory is allocated for it.
    n->ReleaseChildren(rest);
    delete n;
    FreeTrees(rest);
}

void TxdNodeList::DeleteFrom(int index, std::vector<TXmlNode*>& scratch) {
    if (index < 0 || index >= Count())
        return;
    // The tail is copied to scratch and cut from the list before anything is freed. Scratch ends
    // up empty in both branches but keeps its capacity, which saves allocations when a caller
    // deletes repeatedly.
    scratch.assign(FItems.begin() + index, FItems.end());
    FItems.resize(size_t(index));
    if (!FOwnsNodes) {
        scratch.clear();
        return;
    }
    FreeTrees(scratch);
}

TXmlNode* TxdNodeList::Extract(int index) {
    if (index < 0 || index >= Count())
        return nullptr;
    // Ownership passes to the caller, even when the list owns its nodes.
    TXmlNode* n = FItems[size_t(index)];
    FItems.erase(FItems.begin() + index);
    return n;
}

void TxdNodeList::Exchange(int i, int j) {
    if (i < 0 || j < 0 || i >= Count() || j >= Count())
        throw Exception(QStringLiteral("List index out of bounds"));
    std::swap(FItems[size_t(i)], FItems[size_t(j)]);
}

void TxdNodeList::Clear() {
    std::vector<TXmlNode*> stack;
    // Swapping first leaves the list empty before the first node is freed. A list that does not
    // own its nodes just drops the pointers.
    stack.swap(FItems);
    if (FOwnsNodes)
        FreeTrees(stack);
}

void TxdNodeList::TakeAll(std::vector<TXmlNode*>& out) {
    out.insert(out.end(), FItems.begin(), FItems.end());
    FItems.clear();
}

// --- TXmlNode

namespace {

// The blocks of freed nodes a thread keeps, by size in words.
struct TNodeBlocks {
    static constexpr size_t Sizes = 32;   // blocks of up to 256 bytes
    static constexpr size_t Kept = 4096;  // of each size at most
    std::vector<void*> Free[Sizes];
    int Users = 0;

    // The index is the size in 8-byte words: 48 bytes give 6. Index 0 means the size is not kept,
    // as for 50 bytes, which is no multiple of 8, or for a block too large for the table.
    static size_t SizeIndex(std::size_t size) { return size % 8 == 0 && size / 8 < Sizes ? size / 8 : 0; }
    void Release() {
        for (size_t index = 0; index < Sizes; ++index) {
            for (void* block : Free[index]) {
                // The block was poisoned when it was kept, and index * 8 is its exact size,
                // because SizeIndex accepts multiples of 8 alone.
                ASAN_UNPOISON_MEMORY_REGION(block, index * 8);
                ::operator delete(block);
            }
            std::vector<void*>().swap(Free[index]);
        }
    }
};

// One set per thread, so no lock is needed. A node freed on another thread goes to that thread's
// lists, or to the heap if no cache stands there.
thread_local TNodeBlocks NodeBlocks;

}  // namespace

void* TXmlNode::operator new(std::size_t size) {
    if (NodeBlocks.Users > 0)
        if (const size_t index = TNodeBlocks::SizeIndex(size); index > 0 && !NodeBlocks.Free[index].empty()) {
            void* block = NodeBlocks.Free[index].back();
            NodeBlocks.Free[index].pop_back();
            // The memory must be open again before the constructor writes to it.
            ASAN_UNPOISON_MEMORY_REGION(block, size);
            return block;
        }
    return ::operator new(size);
}

// The size is that of the node's real class, as the destructor is virtual, so the block returns to
// the list that serves this class. A block allocated before the cache stood can be kept too,
// because both routes get memory from the same global operator new.
void TXmlNode::operator delete(void* block, std::size_t size) {
    if (NodeBlocks.Users > 0)
        if (const size_t index = TNodeBlocks::SizeIndex(size);
            index > 0 && NodeBlocks.Free[index].size() < TNodeBlocks::Kept) {
            NodeBlocks.Free[index].push_back(block);
            // A kept block is still freed to the address checker.
            ASAN_POISON_MEMORY_REGION(block, size);
            return;
        }
    ::operator delete(block);
}

TXmlNode::TBlockCache::TBlockCache() { ++NodeBlocks.Users; }

TXmlNode::TBlockCache::~TBlockCache() {
    // Caches may be nested on a thread: with two standing, the end of the inner one leaves Users
    // at 1 and the blocks stay. Nodes still alive after the last one ends are later freed straight
    // to the heap.
    if (--NodeBlocks.Users == 0)
        NodeBlocks.Release();
}

TXmlNode::TXmlNode(TXmlDocument* document) : TxdDebugPersistent(document), FDocument(document) {
    if (!document)
        Raise("XML owner is not assigned");
}

const std::string& TXmlNode::StringById(int32_t id) const { return FDocument->StringTable().StringRef(id); }
std::string TXmlNode::TextOfId(int32_t id) const { return FDocument->StringTable().GetStringById(id); }
int32_t TXmlNode::IdOfString(const std::string& text) const { return FDocument->StringTable().Intern(text); }
// InternTexts is looked at in this overload alone; the one above interns whatever it gets. Element
// and attribute names arrive as const references and so take the interning way.
int32_t TXmlNode::IdOfString(std::string&& text) const {
    return FDocument->InternTexts ? FDocument->StringTable().InternOwned(std::move(text))
                                  : FDocument->StringTable().AddText(std::move(text));
}
bool TXmlNode::KeepWhitespace() const { return FDocument->KeepWhitespace; }
void TXmlNode::DoNodeNew() { FDocument->DoNodeNew(this); }
void TXmlNode::DoNodeLoaded() { FDocument->DoNodeLoaded(this); }
void TXmlNode::DoProgress(int64_t position) { FDocument->DoProgress(position); }
void TXmlNode::WriteText(TxdStream& stream, const std::string& text) const { WriteTextToStream(stream, text); }

QString TXmlNode::GetNameUnicode() const { return Utf8ToWideString(GetName()); }
void TXmlNode::SetName(const std::string&) { Raise(NotSetName); }
void TXmlNode::SetNameUnicode(const QString& name) { SetName(WideToUtf8String(name)); }
void TXmlNode::SetValue(const std::string&) { Raise(NotSetValue); }

// Gives the empty text for a node class that does not override WriteContent.
std::string TXmlNode::GetContentText() const {
    TxdStringStream s;
    WriteContent(s);
    return s.DataString();
}

int TXmlNode::GetAttributeCount() const {
    int n = 0;
    for (int i = 0; i < GetNodeCount(); ++i)
        if (GetNodes(i)->GetKind() == nkAttribute)
            ++n;
    return n;
}

std::string TXmlNode::GetIndent() const {
    if (FDocument->OutputLayout == 0)
        return {};
    std::string out;
    // One IndentText for each ancestor: a root has depth 0 and gets none, its child gets one.
    for (int i = GetDepth(); i > 0; --i)
        out += FDocument->IndentText;
    return out;
}

std::string TXmlNode::GetLayoutLineBreak() const {
    if (FDocument->OutputLayout == 0)
        return {};
    return FDocument->LineEndStyle == 0 ? "\n" : "\r\n";
}

std::string TXmlNode::GetLineBreak() const { return FDocument->LineEndStyle == 1 ? "\r\n" : "\n"; }

int TXmlNode::NodeIndexByName(const std::string& name) const {
    for (int i = 0; i < GetNodeCount(); ++i)
        if (GetNodes(i)->NameMatches(name))
            return i;
    return -1;
}

int TXmlNode::TagNodeIndexByName(const std::string& name) const {
    // Looks at the tag region alone, which works because attributes and whitespace stand before
    // the other children.
    for (int i = 0; i < GetTagNodeCount(); ++i)
        if (GetNodes(i)->NameMatches(name))
            return i;
    return -1;
}

void TXmlNode::WriteChildValue(const std::string& name, const std::string& value) {
    if (TXmlNode* child = FindOrAddChild(name))
        child->SetValue(value);
}

// Clear is virtual, so a container drops its children here. Overrides call this first and then
// copy what their own class adds.
void TXmlNode::CopyFrom(const TXmlNode&) { Clear(); }

void TXmlNode::DeleteEmptyNodes() {
    // Going backwards keeps the indexes still to be visited valid after a deletion. Children are
    // handled before their parent is tested, so an element whose sole child was an empty element
    // goes as well. Attributes count as nodes here: one with an empty value is removed, and one
    // with a value keeps its element.
    for (int i = GetNodeCount() - 1; i >= 0; --i) {
        TXmlNode* n = GetNodes(i);
        n->DeleteEmptyNodes();
        if (n->IsEmpty())
            NodeDelete(i);
    }
}

// The node must not be used after this call. A parent frees it through its list, a root goes
// through the document's root list, and a node in neither place frees itself. For an attribute's
// own literal nothing happens, because the attribute is its parent but does not list it.
void TXmlNode::Delete() {
    if (FParent) {
        FParent->NodeRemove(this);
        return;
    }
    TxdNodeList& roots = FDocument->RootNodeList();
    const int i = roots.IndexOf(this);
    if (i >= 0)
        roots.Delete(i);
    else
        delete this;
}

void TXmlNode::AttributesClear() {
    while (GetAttributeCount() > 0)
        DeleteAttribute(0);
}

// These defaults serve nodes without children; TxdContainerNode overrides them. NodeRemove does
// not raise on such nodes, since NodeIndexOf gives -1 and NodeDelete is not reached.
int TXmlNode::NodeAdd(TXmlNode*) { Raise(NotAdd); }
void TXmlNode::NodeDelete(int) { Raise(NotManipulate); }
void TXmlNode::NodeExtract(TXmlNode*) { Raise(NotManipulate); }
void TXmlNode::NodeInsert(int, TXmlNode*) { Raise(NotAdd); }
void TXmlNode::NodeExchange(int, int) { Raise(NotManipulate); }
void TXmlNode::ClearNodes() { Raise(NotManipulate); }

void TXmlNode::NodeRemove(TXmlNode* node) {
    const int i = NodeIndexOf(node);
    if (i >= 0)
        NodeDelete(i);
}

TXmlNode* TXmlNode::FindOrAddChild(const std::string& name) {
    if (TXmlNode* n = ChildByName(name))
        return n;
    return AddChild(name);
}

TXmlNode* TXmlNode::AddChild(const std::string& name) {
    // The child gets the kind of this node, so an element adds an element. The unique_ptr keeps
    // ownership until NodeAdd has returned; if SetName or NodeAdd raises, the child is freed.
    std::unique_ptr<TXmlNode> n(CreateNodeOfKind(GetKind(), FDocument));
    if (!n)
        return nullptr;
    n->SetName(name);
    TXmlNode* raw = n.get();
    NodeAdd(raw);
    n.release();
    return raw;
}

TXmlNode* TXmlNode::InsertChild(int index, const std::string& name) {
    std::unique_ptr<TXmlNode> n(CreateNodeOfKind(GetKind(), FDocument));
    if (!n)
        return nullptr;
    n->SetName(name);
    TXmlNode* raw = n.get();
    NodeInsert(index, raw);
    n.release();
    return raw;
}

TXmlNode* TXmlNode::FindDescendant(const std::string& name) const {
    for (int i = 0; i < GetNodeCount(); ++i) {
        TXmlNode* n = GetNodes(i);
        // The child is tested before its own descendants, so the first match in document order is
        // returned.
        if (n->NameMatches(name))
            return n;
        if (TXmlNode* d = n->FindDescendant(name))
            return d;
    }
    return nullptr;
}

void TXmlNode::FindDescendants(const std::string& name, TxdNodeList& list) const {
    // The list should be one that does not own its nodes. An owning list would free its earlier
    // entries here and later free the matches, which still belong to the tree.
    list.Clear();
    // Depth first, in document order, without recursion.
    std::vector<std::pair<const TXmlNode*, int>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        if (index >= node->GetNodeCount()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, because push_back may move the stack's storage
        // and leave the references node and index invalid.
        TXmlNode* child = node->GetNodes(index++);
        if (child->NameMatches(name))
            list.Add(child);
        stack.push_back({child, 0});
    }
}

bool TXmlNode::HasAttribute(const std::string& name) const {
    for (int i = 0; i < GetNodeCount(); ++i) {
        TXmlNode* n = GetNodes(i);
        // The name must agree in case as well, unlike in GetAttributeByName, which goes through
        // NameMatches.
        if (n->GetKind() == nkAttribute && n->GetName() == name)
            return true;
    }
    return false;
}

TXmlNode* TXmlNode::GetAttributes(int index) const {
    if (index < 0)
        return nullptr;
    for (int i = 0; i < GetNodeCount(); ++i) {
        TXmlNode* n = GetNodes(i);
        // The index counts down at attributes alone, as the && skips the decrement for other
        // nodes. With attribute, whitespace, attribute, index 1 gives the third node.
        if (n->GetKind() == nkAttribute && index-- == 0)
            return n;
    }
    return nullptr;
}

std::string TXmlNode::GetAttributeName(int index) const {
    TXmlNode* a = GetAttributes(index);
    return a ? a->GetName() : std::string();
}

TXmlNode* TXmlNode::GetAttributeByName(const std::string& name) const {
    for (int i = 0; i < GetNodeCount(); ++i) {
        TXmlNode* n = GetNodes(i);
        if (n->GetKind() == nkAttribute && n->NameMatches(name))
            return n;
    }
    return nullptr;
}

std::string TXmlNode::GetAttributeValueByName(const std::string& name) const {
    TXmlNode* a = GetAttributeByName(name);
    return a ? a->GetValue() : std::string();
}

void TXmlNode::SetAttributeValueByName(const std::string& name, const std::string& value) {
    TXmlNode* a = GetAttributeByName(name);
    // A missing attribute is created and placed by NodeAdd at the end of the tag region. One that
    // exists keeps its place and the spelling of its name.
    if (!a) {
        auto n = CreateName<TxdAttribute>(FDocument, name);
        a = n.get();
        NodeAdd(a);
        n.release();
    }
    a->SetValue(value);
}

void TXmlNode::AddAttribute(const std::string& name, const std::string& value) {
    // Does not look for an attribute of the same name, so a second call with that name adds a
    // second one. SetAttributeValueByName replaces instead.
    auto n = CreateNameValue<TxdAttribute>(FDocument, name, value);
    NodeAdd(n.get());
    n.release();
}

void TXmlNode::DeleteAttribute(int index) {
    if (TXmlNode* a = GetAttributes(index))
        NodeRemove(a);
}

QString TXmlNode::GetValueUnicode() const {
    // A long stored text is decoded by the table, which then keeps that form.
    if (const int32_t id = PlainValueId(); id > 0)
        return FDocument->StringTable().WideString(id);
    std::string scratch;
    return Utf8ToWideString(ValueUtf8(scratch));
}

// The view points into the string table or into scratch, so the caller must keep scratch alive and
// unchanged while using it.
std::string_view TXmlNode::ValueUtf8(std::string& scratch) const {
    // A stored text without entity references serves straight, without the
    // copies GetValue makes on the way.
    if (const std::string* raw = EscapedValueRef(); raw && raw->find('&') == std::string::npos)
        return *raw;
    scratch = GetValue();
    return scratch;
}

TXmlNode* TXmlNode::ChildByName(const std::string& name) const {
    for (int i = 0; i < GetNodeCount(); ++i)
        if (GetNodes(i)->NameMatches(name))
            return GetNodes(i);
    return nullptr;
}

void TXmlNode::ChildrenByName(const std::string& name, TxdNodeList* list) const {
    if (!list)
        return;
    list->Clear();
    for (int i = 0; i < GetNodeCount(); ++i)
        if (GetNodes(i)->NameMatches(name))
            list->Add(GetNodes(i));
}

int TXmlNode::GetDepth() const {
    int d = 0;
    for (const TXmlNode* p = FParent; p; p = p->FParent)
        ++d;
    return d;
}

std::string TXmlNode::GetPath() const {
    // The chain runs from the node up to its root and is then read backwards: a node b below the
    // root a gives "/a/b".
    std::vector<const TXmlNode*> chain;
    for (const TXmlNode* n = this; n; n = n->FParent)
        chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += (*it)->GetName();
    }
    return path;
}

bool TXmlNode::NameMatches(const std::string& name) const {
    // A name that starts with "/" is compared with the whole path from the root, so "/a/b" matches
    // b below a but not b below c. The searches by name that use this function accept such paths
    // too.
    if (!name.empty() && name[0] == '/')
        return SameTextUtf8(GetPath(), name);
    return SameTextUtf8(GetName(), name);
}

// --- TxdCharData and family

std::string TxdCharData::GetValue() const {
    return FDocument ? FDocument->ExpandValue(GetRawValue()) : ReplaceEntities(GetRawValue());
}

// A text with "&" may hold a reference to expand, so its stored form cannot stand for the value.
int32_t TxdCharData::PlainValueId() const { return FDocument->StringTable().Holds(FValueId, '&') ? -1 : FValueId; }

void TxdCharData::SetName(const std::string& name) {
    // A name for such a node is reported as a hint and dropped, where TXmlNode::SetName raises.
    if (!name.empty())
        DebugMessage(dlHint, NotSetName);
}

void TxdCharData::SetValue(const std::string& value) { SetRawValue(EscapeText(value)); }

void TxdCharData::CopyFrom(const TXmlNode& source) {
    TXmlNode::CopyFrom(source);
    // The raw text is copied, so references stay as written and nothing is escaped twice. It goes
    // over as text, not as an id, because the source may belong to a document with another string
    // table.
    if (const auto* s = dynamic_cast<const TxdCharData*>(&source))
        SetRawValue(s->GetRawValue());
}

void TxdQuotedText::CopyFrom(const TXmlNode& source) {
    TxdCharData::CopyFrom(source);
    if (const auto* s = dynamic_cast<const TxdQuotedText*>(&source))
        QuoteChar = s->QuoteChar;
}

// --- TxdAttribute

TxdAttribute::TxdAttribute(TXmlDocument* document) : TXmlNode(document), FValue(new TxdQuotedText(document)) {
    // The literal belongs to the attribute through FValue and is in no node list; the parent link
    // still lets GetDepth and GetPath climb from it.
    FValue->SetParent(this);
}

TxdAttribute::~TxdAttribute() = default;

std::string TxdAttribute::GetValue() const {
    return FDocument ? FDocument->ExpandValue(FValue->GetRawValue(), true)
                     : ReplaceEntities(FValue->GetRawValue(), nullptr, nullptr, nullptr, true);
}
void TxdAttribute::SetValue(const std::string& value) { FValue->SetRawValue(EscapeText(value)); }

void TxdAttribute::CopyFrom(const TXmlNode& source) {
    TXmlNode::CopyFrom(source);
    if (const auto* s = dynamic_cast<const TxdAttribute*>(&source)) {
        FValue->CopyFrom(*s->FValue);
        SetName(s->GetName());
    }
}

// --- TxdContainerNode

int TxdContainerNode::GetContainerCount() const {
    int n = 0;
    const auto& items = FNodes.Items();
    // The tag region holds attributes and whitespace, which are not containers, so the scan can
    // start behind it.
    for (size_t i = size_t(FTagNodeCount); i < items.size(); ++i)
        if (items[i]->IsContainer())
            ++n;
    return n;
}

TXmlNode* TxdContainerNode::GetContainers(int index) const {
    if (index < 0)
        return nullptr;
    const auto& items = FNodes.Items();
    for (size_t i = size_t(FTagNodeCount); i < items.size(); ++i)
        if (items[i]->IsContainer() && index-- == 0)
            return items[i];
    return nullptr;
}

bool TxdContainerNode::HasChildContainers() const {
    const auto& items = FNodes.Items();
    for (size_t i = size_t(FTagNodeCount); i < items.size(); ++i)
        if (items[i]->IsContainer())
            return true;
    return false;
}

// The source must be another node, as this one is emptied first. Children are appended straight to
// FNodes, not through NodeAdd, so they keep the source's order and the source's FTagNodeCount and
// FValueIndex fit the copy.
void TxdContainerNode::CopyFrom(const TXmlNode& source) {
    TXmlNode::CopyFrom(source);
    for (int i = 0; i < source.GetNodeCount(); ++i) {
        const TXmlNode* s = source.GetNodes(i);
        std::unique_ptr<TXmlNode> n(CreateNodeOfKind(s->GetKind(), FDocument));
        if (!n)
            continue;
        n->SetParent(this);
        TXmlNode* raw = n.release();
        // The list owns the child before its contents are copied, so an exception further down
        // does not lose it.
        FNodes.Add(raw);
        raw->CopyFrom(*s);
    }
    if (const auto* c = dynamic_cast<const TxdContainerNode*>(&source)) {
        FTagNodeCount = c->FTagNodeCount;
        FValueIndex = c->FValueIndex;
        FSplitText = c->FSplitText;
    }
}

void TxdContainerNode::Clear() {
    FNodes.Clear();
    FTagNodeCount = 0;
    FValueIndex = -1;
    FSplitText = false;
}

int TxdContainerNode::NodeAdd(TXmlNode* node) {
    if (!node)
        return -1;
    int index;
    const TxdNodeKind k = node->GetKind();
    // Attributes and whitespace go to the end of the tag region even when other children exist.
    // With two attributes and a text at FValueIndex 2, a third attribute is put at 2, and
    // FTagNodeCount and FValueIndex both become 3. An FValueIndex of -1 stays as it is.
    if (k == nkAttribute || k == nkWhiteSpace) {
        index = FTagNodeCount;
        FNodes.Insert(index, node);
        ++FTagNodeCount;
        if (FValueIndex >= index)
            ++FValueIndex;
    } else {
        index = FNodes.Add(node);
    }
    node->SetParent(this);
    return index;
}

void TxdContainerNode::NodeDelete(int index) { FNodes.Delete(index); }

void TxdContainerNode::NodeExtract(TXmlNode* node) {
    const int i = FNodes.IndexOf(node);
    // The node is taken out without being freed, so the caller then owns it.
    if (i >= 0)
        FNodes.Extract(i);
}

void TxdContainerNode::NodeInsert(int index, TXmlNode* node) {
    if (!node)
        return;
    // The place is the caller's choice, and FTagNodeCount and FValueIndex are left alone.
    // TxdElement::SetValue therefore sets FValueIndex itself after inserting its text.
    FNodes.Insert(index, node);
    node->SetParent(this);
}

void TxdContainerNode::NodeExchange(int index1, int index2) { FNodes.Exchange(index1, index2); }

void TxdContainerNode::ClearNodes() {
    for (int i = FNodes.Count() - 1; i >= 0; --i)
        FNodes.Delete(i);
    FTagNodeCount = 0;
    FValueIndex = -1;
    FSplitText = false;
}

// --- TxdElement

namespace {

// CDATA sections count as text although their class derives from TxdComment; the test on the kind
// keeps real comments out.
bool IsTextPiece(const TXmlNode* n) { return n->GetKind() == nkCharData || n->GetKind() == nkCData; }

}  // namespace

bool TxdElement::KeepsBlanks() const {
    // The two document flags are tested first because they spare the walk through the ancestors
    // and their attributes.
    if (FDocument->KeepWhitespace)
        return true;
    if (!FDocument->HasXmlSpace)
        return false;
    for (const TXmlNode* n = this; n; n = n->Parent()) {
        if (n->GetKind() != nkElement)
            continue;
        // The nearest xml:space decides, whatever its value: "default" on the element gives false
        // even below an ancestor with "preserve".
        if (const TXmlNode* space = n->GetAttributeByName("xml:space")) {
            std::string value = space->GetValue();
            TrimBlanks(value);
            return value == "preserve";
        }
    }
    return false;
}

std::string TxdElement::GetValue() const {
    // GetItems gives null for an FValueIndex of -1, so an element without text has an empty value.
    TXmlNode* n = FNodes.GetItems(FValueIndex);
    if (!n)
        return {};
    std::string value = n->GetValue();
    // The pieces of the first text, up to the first child element.
    if (FSplitText)
        for (int i = FValueIndex + 1; i < FNodes.Count() && FNodes[i]->GetKind() != nkElement; ++i)
            if (IsTextPiece(FNodes[i]))
                value += FNodes[i]->GetValue();
    // Trimming comes after joining, so blanks where pieces meet are kept: "a " and " b" around a
    // comment give "a  b".
    if (!KeepsBlanks())
        TrimBlanks(value);
    if (!FDocument->KeepLineEnds)
        value = LfToCrLf(value, FDocument->LineEndStyle);
    return value;
}

std::string_view TxdElement::ValueUtf8(std::string& scratch) const {
    // Split text has no single stored string to view, so it takes the way through GetValue, which
    // joins the pieces.
    const TXmlNode* n = FSplitText ? nullptr : FNodes.GetItems(FValueIndex);
    const std::string* raw = n ? n->EscapedValueRef() : nullptr;
    // GetValue's way where it changes the text beyond trimming.
    if (!raw || raw->find('&') != std::string::npos ||
        (!FDocument->KeepLineEnds && FDocument->LineEndStyle == 1 && raw->find('\n') != std::string::npos))
        return TXmlNode::ValueUtf8(scratch);
    std::string_view value(*raw);
    if (!KeepsBlanks()) {
        // The cast matters: bytes of a multibyte UTF-8 character are 128 or more, and as a signed
        // char they would be negative and be trimmed as blanks. Moving the ends of the view leaves
        // the stored text unchanged.
        while (!value.empty() && static_cast<unsigned char>(value.front()) < 33)
            value.remove_prefix(1);
        while (!value.empty() && static_cast<unsigned char>(value.back()) < 33)
            value.remove_suffix(1);
    }
    return value;
}

int32_t TxdElement::PlainValueId() const {
    // The kinds built on elements give other values.
    const TXmlNode* n = GetKind() == nkElement && !FSplitText ? FNodes.GetItems(FValueIndex) : nullptr;
    const int32_t id = n ? n->PlainValueId() : -1;
    if (id <= 0)
        return -1;
    const TxdStringTable& table = FDocument->StringTable();
    // An id stands for a whole stored text, so unlike ValueUtf8 this cannot trim. A text with a
    // blank at an edge, or with a line feed to be written as CR LF, has no plain id.
    if ((!KeepsBlanks() && table.HasEdgeBlank(id)) ||
        (!FDocument->KeepLineEnds && FDocument->LineEndStyle == 1 && table.Holds(id, '\n')))
        return -1;
    return id;
}

void TxdElement::SetValue(const std::string& value) {
    if (FSplitText) {
        // The new value stands in the first piece alone.
        int end = FValueIndex + 1;
        while (end < FNodes.Count() && FNodes[end]->GetKind() != nkElement)
            ++end;
        // Backwards, so that a deletion does not shift the pieces still to be visited. For
        // attribute, "a", comment, "b", element with FValueIndex 1, end is 4: "b" at 3 is deleted
        // and the comment at 2 stays.
        for (int i = end - 1; i > FValueIndex; --i)
            if (IsTextPiece(FNodes[i]))
                NodeDelete(i);
        FSplitText = false;
    }
    if (value.empty()) {
        // An empty value removes the text node instead of keeping an empty one.
        if (FValueIndex != -1) {
            NodeDelete(FValueIndex);
            FValueIndex = -1;
        }
        return;
    }
    // Text is held with plain line feeds unless KeepLineEnds is set; GetValue applies LineEndStyle
    // when it is read.
    const std::string text = FDocument->KeepLineEnds ? value : CrLfToLf(value);
    if (FValueIndex == -1 || !FNodes.GetItems(FValueIndex)) {
        auto n = std::make_unique<TxdCharData>(FDocument);
        n->SetValue(text);
        // The text goes right behind the tag region, before any other children, which is why
        // FTagNodeCount then serves as its index.
        NodeInsert(FTagNodeCount, n.get());
        n.release();
        FValueIndex = FTagNodeCount;
    } else {
        // The call is virtual, so a first piece that is a CDATA section remains one and stores the
        // text unescaped.
        FNodes.GetItems(FValueIndex)->SetValue(text);
    }
}

void TxdElement::CopyFrom(const TXmlNode& source) {
    TxdContainerNode::CopyFrom(source);
    // The name is passed as text and interned again, since an id has meaning only in its own
    // document's table.
    SetName(source.GetName());
    if (const auto* e = dynamic_cast<const TxdElement*>(&source))
        FClosingStyle = e->FClosingStyle;
}

uint8_t TxdElement::GetClosingStyle() const {
    // A nonzero setting of the document overrides the style kept by the element.
    return FDocument->ElementCloseStyle != 0 ? FDocument->ElementCloseStyle : FClosingStyle;
}

// --- TxdDocType

TxdDocType::TxdDocType(TXmlDocument* document)
    : TxdElement(document), FExternalId(new TxdCharData(document)), FSystemLiteral(new TxdQuotedText(document)),
      FPublicLiteral(new TxdQuotedText(document)) {}

TxdDocType::~TxdDocType() = default;

void TxdDocType::CopyFrom(const TXmlNode& source) {
    TxdElement::CopyFrom(source);
    if (const auto* d = dynamic_cast<const TxdDocType*>(&source)) {
        // These three nodes are members outside FNodes, so the container's copy of the children
        // does not reach them.
        FExternalId->CopyFrom(*d->FExternalId);
        FSystemLiteral->CopyFrom(*d->FSystemLiteral);
        FPublicLiteral->CopyFrom(*d->FPublicLiteral);
    }
}
