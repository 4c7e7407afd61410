#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/src/xml/UxdDebug.h"

class TXmlDocument;
class TXmlNode;
class TxdXmlParser;
class TxdStream;
class TxdQuotedText;
class TxdCharData;

// A drawing pen and brush as plain values (no canvas): what ChildToPen,
// ChildToBrush, SetChildFromPen and SetChildFromBrush read and write. Colours
// are colour values as stored in files: an RGB value (red in the low byte), or
// a system colour (0xFF0000nn) that XmlColorToRGB resolves.
struct TxdPen {
    int32_t Color = 0;  // black
    int32_t Mode = 4;   // copy
    int32_t Style = 0;  // solid
    int32_t Width = 1;
};

struct TxdBrush {
    int32_t Color = 0xFFFFFF;  // white
    int32_t Style = 0;         // solid
    QByteArray Bitmap;         // a pattern image; empty when the brush has none
};

// The RGB value of a colour; a system colour becomes the RGB value of the
// default desktop scheme, an unknown system colour black.
uint32_t XmlColorToRGB(int32_t color);

// Node kinds 0 to 18; the first 16 have a node class.
enum TxdNodeKind {
    nkElement,
    nkAttribute,
    nkComment,
    nkCData,
    nkConditionalSection,
    nkDeclaration,
    nkStylesheet,
    nkDocType,
    nkDtdElement,
    nkDtdAttList,
    nkDtdEntity,
    nkDtdNotation,
    nkInstruction,
    nkCharData,
    nkWhiteSpace,
    nkQuotedText,
    nkUnknown,
    nkEndTag,
    nkError
};

// "Element", "Attribute", ... "Error".
const char* NodeKindName(TxdNodeKind kind);
// A new node of the kind's class on the document; null for Unknown, EndTag, Error.
TXmlNode* CreateNodeOfKind(TxdNodeKind kind, TXmlDocument* document);

// A list of nodes that owns them unless created otherwise. Freeing a list
// frees its trees without deep recursion.
class TxdNodeList {
public:
    explicit TxdNodeList(bool ownsNodes = true) : FOwnsNodes(ownsNodes) {}
    TxdNodeList(const TxdNodeList&) = delete;
    TxdNodeList& operator=(const TxdNodeList&) = delete;
    ~TxdNodeList();

    int Count() const { return int(FItems.size()); }
    // The node at the index, or null outside the list.
    TXmlNode* GetItems(int index) const {
        return index >= 0 && size_t(index) < FItems.size() ? FItems[size_t(index)] : nullptr;
    }
    TXmlNode* operator[](int index) const { return FItems[size_t(index)]; }
    TXmlNode* FirstOfKind(TxdNodeKind kind) const;
    int IndexOf(const TXmlNode* node) const;
    int Add(TXmlNode* node);
    void Insert(int index, TXmlNode* node);
    // Removes the entry and frees the node when the list owns it.
    void Delete(int index);
    // As Delete for every entry from index on, freeing through the caller's
    // scratch list (kept for the next call).
    void DeleteFrom(int index, std::vector<TXmlNode*>& scratch);
    // Removes the entry without freeing it.
    TXmlNode* Extract(int index);
    void Exchange(int i, int j);
    void Clear();
    void Pack() { FItems.shrink_to_fit(); }
    const std::vector<TXmlNode*>& Items() const { return FItems; }
    // Moves every node out of the list (unowned) and appends it to out.
    void TakeAll(std::vector<TXmlNode*>& out);

private:
    // Frees the nodes and every node below them; empties the list.
    static void FreeTrees(std::vector<TXmlNode*>& nodes);

    std::vector<TXmlNode*> FItems;
    bool FOwnsNodes;
};

// A node of a document's tree. Names and texts are UTF-8, interned in the
// document's string table; names match without regard to case.
class TXmlNode : public TxdDebugPersistent {
    QUORLANE_CLASS(TXmlNode)
public:
    // Raises "XML owner is not assigned" for a null document.
    explicit TXmlNode(TXmlDocument* document);

    // Nodes come from the heap, or from the blocks of nodes freed on the
    // same thread while a TBlockCache stands there.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    // While it stands, the thread keeps the blocks of the nodes it frees for
    // the nodes it makes (a reader that frees each record as it parses the
    // next); they go back to the heap when it ends.
    class TBlockCache {
    public:
        TBlockCache();
        ~TBlockCache();
        TBlockCache(const TBlockCache&) = delete;
        TBlockCache& operator=(const TBlockCache&) = delete;
    };
    // A node of class T on the document, given the name; and also the value.
    template <class T>
    static std::unique_ptr<T> CreateName(TXmlDocument* document, const std::string& name) {
        auto node = std::make_unique<T>(document);
        node->SetName(name);
        return node;
    }
    template <class T>
    static std::unique_ptr<T> CreateNameValue(TXmlDocument* document, const std::string& name,
                                              const std::string& value) {
        auto node = CreateName<T>(document, name);
        node->SetValue(value);
        return node;
    }

    TXmlDocument* Document() const { return FDocument; }
    TXmlNode* Parent() const { return FParent; }
    void SetParent(TXmlNode* parent) { FParent = parent; }
    int64_t SourcePos() const { return FSourcePos; }
    void SetSourcePos(int64_t pos) { FSourcePos = pos; }

    virtual std::string GetName() const { return {}; }
    QString GetNameUnicode() const;
    virtual std::string GetValue() const { return {}; }
    virtual void SetName(const std::string& name);
    void SetNameUnicode(const QString& name);
    virtual void SetValue(const std::string& value);
    std::string GetContentText() const;
    virtual int GetTagNodeCount() const { return 0; }
    // Whether the node is a TxdContainerNode (holds child nodes).
    virtual bool IsContainer() const { return false; }
    virtual int GetContainerCount() const { return 0; }
    virtual TXmlNode* GetContainers(int) const { return nullptr; }
    virtual int GetNodeCount() const { return 0; }
    int GetAttributeCount() const;
    virtual TXmlNode* GetNodes(int) const { return nullptr; }
    std::string GetIndent() const;
    std::string GetLayoutLineBreak() const;
    std::string GetLineBreak() const;
    int NodeIndexByName(const std::string& name) const;
    void WriteChildValue(const std::string& name, const std::string& value);
    virtual void WriteContent(TxdStream&) const {}
    virtual void CopyFrom(const TXmlNode& source);
    // Reads the node from the parser; the node itself or, for an element,
    // the node its end tag closed.
    virtual TXmlNode* ParseFrom(TxdXmlParser& parser) {
        (void)parser;
        return this;
    }
    virtual void WriteTo(TxdStream&) const {}
    virtual TxdNodeKind GetKind() const { return nkUnknown; }
    const char* GetKindName() const { return NodeKindName(GetKind()); }
    virtual void Clear() {}
    void DeleteEmptyNodes();
    void Delete();
    void AttributesClear();
    int TagNodeIndexByName(const std::string& name) const;
    virtual int NodeAdd(TXmlNode* node);
    virtual void NodeDelete(int index);
    virtual void NodeExtract(TXmlNode* node);
    void NodeRemove(TXmlNode* node);
    virtual int NodeIndexOf(const TXmlNode*) const { return -1; }
    virtual void NodeInsert(int index, TXmlNode* node);
    virtual void NodeExchange(int index1, int index2);
    TXmlNode* FindOrAddChild(const std::string& name);
    TXmlNode* AddChild(const std::string& name);
    TXmlNode* InsertChild(int index, const std::string& name);
    virtual void ClearNodes();
    TXmlNode* FindDescendant(const std::string& name) const;
    void FindDescendants(const std::string& name, TxdNodeList& list) const;
    virtual TXmlNode* FirstNodeOfKind(TxdNodeKind) const { return nullptr; }
    bool HasAttribute(const std::string& name) const;
    // Moves the children out for the list's iterative freeing.
    virtual void ReleaseChildren(std::vector<TXmlNode*>&) {}

    TXmlNode* GetAttributes(int index) const;
    std::string GetAttributeName(int index) const;
    TXmlNode* GetAttributeByName(const std::string& name) const;
    std::string GetAttributeValueByName(const std::string& name) const;
    void SetAttributeValueByName(const std::string& name, const std::string& value);
    void AddAttribute(const std::string& name, const std::string& value);
    void DeleteAttribute(int index);
    virtual QString GetValueUnicode() const;
    // The UTF-8 text GetValueUnicode decodes: the stored text where it serves
    // as it stands, else the text made in scratch.
    virtual std::string_view ValueUtf8(std::string& scratch) const;
    // The stored text of a node that keeps its value escaped, as in the file; null for others.
    virtual const std::string* EscapedValueRef() const { return nullptr; }
    // The id of the stored text that is the value as it stands (no reference
    // to replace, nothing to trim or change); -1 when there is none.
    virtual int32_t PlainValueId() const { return -1; }
    bool IsEmpty() const { return GetNodeCount() == 0 && GetValue().empty(); }
    TXmlNode* ChildByName(const std::string& name) const;
    void ChildrenByName(const std::string& name, TxdNodeList* list) const;
    int GetDepth() const;
    std::string GetPath() const;
    bool NameMatches(const std::string& name) const;

    // Typed values.
    bool GetValueAsBoolDef(bool def) const;
    double GetValueAsFloatDef(double def) const;
    QDateTime GetValueAsDateTimeDef(const QDateTime& def) const;
    int32_t GetValueAsIntegerDef(int32_t def) const;
    int64_t GetValueAsInt64Def(int64_t def) const;
    bool GetValueAsBool() const;
    double GetValueAsFloat() const;
    QDateTime GetValueAsDateTime() const;
    int32_t GetValueAsInteger() const;
    int64_t GetValueAsInt64() const;
    void SetValueAsBool(bool value);
    void SetValueAsFloat(double value);
    void SetValueAsDate(const QDateTime& value);
    void SetValueAsTime(const QDateTime& value);
    void SetValueAsDateTime(const QDateTime& value);
    void SetValueAsInteger(int32_t value);
    void SetValueAsInt64(int64_t value);
    bool AttributeAsBoolDef(const std::string& name, bool def) const;
    int32_t AttributeAsIntegerDef(const std::string& name, int32_t def) const;
    int64_t AttributeAsInt64Def(const std::string& name, int64_t def) const;
    double AttributeAsFloatDef(const std::string& name, double def) const;
    std::string AttributeAsStringDef(const std::string& name, const std::string& def) const;
    QString AttributeAsUnicodeStringDef(const std::string& name, const QString& def) const;
    // "Ansi" forms: 8-bit texts in the program's ANSI code page.
    QByteArray AttributeAsAnsiStringDef(const std::string& name, const QByteArray& def) const;
    QDateTime AttributeAsDateTimeDef(const std::string& name, const QDateTime& def) const;
    bool ChildAsBoolDef(const std::string& name, bool def) const;
    void ChildToPen(const std::string& name, TxdPen& pen) const;
    void ChildToBrush(const std::string& name, TxdBrush& brush) const;
    int32_t ChildAsColorDef(const std::string& name, int32_t def) const { return ChildAsIntegerDef(name, def); }
    QDateTime ChildAsDateTimeDef(const std::string& name, const QDateTime& def) const;
    double ChildAsFloatDef(const std::string& name, double def) const;
    int32_t ChildAsIntegerDef(const std::string& name, int32_t def) const;
    int64_t ChildAsInt64Def(const std::string& name, int64_t def) const;
    std::string ChildAsStringDef(const std::string& name, const std::string& def) const;
    QString ChildAsUnicodeStringDef(const std::string& name, const QString& def) const;
    QByteArray ChildAsAnsiStringDef(const std::string& name, const QByteArray& def) const;
    void SetAttributeAsInteger(const std::string& name, int32_t value, int32_t def);
    void SetAttributeAsInt64(const std::string& name, int64_t value, int64_t def);
    void SetAttributeAsFloat(const std::string& name, double value, double def);
    void SetAttributeAsString(const std::string& name, const std::string& value, const std::string& def);
    void SetAttributeAsUnicodeString(const std::string& name, const QString& value, const QString& def);
    void SetAttributeAsAnsiString(const std::string& name, const QByteArray& value, const QByteArray& def);
    void SetAttributeAsDateTime(const std::string& name, const QDateTime& value, const QDateTime& def);
    void SetAttributeAsBool(const std::string& name, bool value, bool def);
    void SetChildAsBool(const std::string& name, bool value, bool def);
    void SetChildFromPen(const std::string& name, const TxdPen& pen);
    void SetChildFromBrush(const std::string& name, const TxdBrush& brush);
    // The colour resolved to RGB, as 8 hexadecimal digits; black is the default.
    void SetChildAsColor(const std::string& name, int32_t color);
    void SetChildAsDateTime(const std::string& name, const QDateTime& value, const QDateTime& def);
    void SetChildAsFloat(const std::string& name, double value, double def);
    void SetChildAsHex(const std::string& name, uint32_t value, int digits, uint32_t def);
    void SetChildAsInteger(const std::string& name, int32_t value, int32_t def);
    void SetChildAsInt64(const std::string& name, int64_t value, int64_t def);
    void SetChildAsString(const std::string& name, const std::string& value, const std::string& def);
    void SetChildAsUnicodeString(const std::string& name, const QString& value, const QString& def);
    void SetChildAsAnsiString(const std::string& name, const QByteArray& value, const QByteArray& def);
    // Binary data as Base64 (encoding 0) or hexadecimal (encoding 1).
    int64_t GetBinarySize() const;
    void ReadBinary(uint8_t* buffer, size_t count, int encoding) const;
    void SetBinary(const uint8_t* buffer, size_t count);

protected:
    const std::string& StringById(int32_t id) const;
    // A copy of the text of the id (GetStringById: the empty text for an unknown id).
    std::string TextOfId(int32_t id) const;
    int32_t IdOfString(const std::string& text) const;
    int32_t IdOfString(std::string&& text) const;
    bool KeepWhitespace() const;
    void DoNodeNew();
    void DoNodeLoaded();
    void DoProgress(int64_t position);
    void WriteText(TxdStream& stream, const std::string& text) const;
    void SetValueChecked(const std::string& text) { SetValue(text); }

    TXmlDocument* FDocument;
    TXmlNode* FParent = nullptr;
    int64_t FSourcePos = 0;
};

// A node whose content is one stored text (kept escaped, as in the file).
class TxdCharData : public TXmlNode {
    QUORLANE_CLASS(TxdCharData)
public:
    using TXmlNode::TXmlNode;
    std::string GetName() const override { return GetKindName(); }
    std::string GetValue() const override;
    void SetName(const std::string& name) override;
    void SetValue(const std::string& value) override;
    void CopyFrom(const TXmlNode& source) override;
    void WriteTo(TxdStream& stream) const override;
    TxdNodeKind GetKind() const override { return nkCharData; }
    virtual std::string GetRawValue() const { return StringById(FValueId); }
    virtual void SetRawValue(const std::string& value) { FValueId = IdOfString(value); }
    void SetRawValue(std::string&& value) { FValueId = IdOfString(std::move(value)); }
    const std::string* EscapedValueRef() const override { return &StringById(FValueId); }
    int32_t ValueId() const { return FValueId; }
    int32_t PlainValueId() const override;

protected:
    int32_t FValueId = 0;
};

class TxdWhiteSpace : public TxdCharData {
    QUORLANE_CLASS(TxdWhiteSpace)
public:
    using TxdCharData::TxdCharData;
    TxdNodeKind GetKind() const override { return nkWhiteSpace; }
};

// A quoted literal; QuoteChar 0 marks a bare token of a declaration.
class TxdQuotedText : public TxdCharData {
    QUORLANE_CLASS(TxdQuotedText)
public:
    explicit TxdQuotedText(TXmlDocument* document) : TxdCharData(document) {}
    TxdNodeKind GetKind() const override { return nkQuotedText; }
    void CopyFrom(const TXmlNode& source) override;
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
    char QuoteChar = '"';
};

class TxdComment : public TxdCharData {
    QUORLANE_CLASS(TxdComment)
public:
    using TxdCharData::TxdCharData;
    TxdNodeKind GetKind() const override { return nkComment; }
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
};

class TxdCData : public TxdComment {
    QUORLANE_CLASS(TxdCData)
public:
    using TxdComment::TxdComment;
    TxdNodeKind GetKind() const override { return nkCData; }
    std::string GetValue() const override { return GetRawValue(); }
    void SetValue(const std::string& value) override { SetRawValue(value); }
    int32_t PlainValueId() const override { return FValueId; }
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
};

class TxdConditionalSection : public TxdComment {
    QUORLANE_CLASS(TxdConditionalSection)
public:
    using TxdComment::TxdComment;
};

class TxdInstruction : public TxdCharData {
    QUORLANE_CLASS(TxdInstruction)
public:
    using TxdCharData::TxdCharData;
    std::string GetName() const override { return "PI"; }
    TxdNodeKind GetKind() const override { return nkInstruction; }
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
};

class TxdStyleSheet : public TxdInstruction {
    QUORLANE_CLASS(TxdStyleSheet)
public:
    using TxdInstruction::TxdInstruction;
    std::string GetName() const override { return "xml-stylesheet"; }
    TxdNodeKind GetKind() const override { return nkStylesheet; }
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
};

class TxdAttribute : public TXmlNode {
    QUORLANE_CLASS(TxdAttribute)
public:
    explicit TxdAttribute(TXmlDocument* document);
    ~TxdAttribute() override;
    std::string GetName() const override { return TextOfId(FNameId); }
    const std::string& NameRef() const { return StringById(FNameId); }
    // The name's id in the document's string table.
    int32_t NameId() const { return FNameId; }
    std::string GetValue() const override;
    void SetName(const std::string& name) override { FNameId = IdOfString(name); }
    void SetValue(const std::string& value) override;
    void CopyFrom(const TXmlNode& source) override;
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
    TxdNodeKind GetKind() const override { return nkAttribute; }
    const std::string* EscapedValueRef() const override { return FValue->EscapedValueRef(); }
    int32_t PlainValueId() const override { return FValue->PlainValueId(); }
    TxdQuotedText* Value() const { return FValue.get(); }

private:
    int32_t FNameId = 0;
    std::unique_ptr<TxdQuotedText> FValue;
};

// A node with a list of child nodes: the tag region (attributes and
// whitespace) first, then the children.
class TxdContainerNode : public TXmlNode {
    QUORLANE_CLASS(TxdContainerNode)
public:
    explicit TxdContainerNode(TXmlDocument* document) : TXmlNode(document) {}
    int GetTagNodeCount() const override { return FTagNodeCount; }
    bool IsContainer() const final { return true; }
    int GetContainerCount() const override;
    TXmlNode* GetContainers(int index) const override;
    int GetNodeCount() const override { return FNodes.Count(); }
    TXmlNode* GetNodes(int index) const override { return FNodes.GetItems(index); }
    void CopyFrom(const TXmlNode& source) override;
    void Clear() override;
    int NodeAdd(TXmlNode* node) override;
    void NodeDelete(int index) override;
    void NodeExtract(TXmlNode* node) override;
    int NodeIndexOf(const TXmlNode* node) const override { return FNodes.IndexOf(node); }
    void NodeInsert(int index, TXmlNode* node) override;
    void NodeExchange(int index1, int index2) override;
    void ClearNodes() override;
    TXmlNode* FirstNodeOfKind(TxdNodeKind kind) const override { return FNodes.FirstOfKind(kind); }
    void ReleaseChildren(std::vector<TXmlNode*>& out) override { FNodes.TakeAll(out); }

    // The byte that ended the list.
    virtual char ParseAttributeList(TxdXmlParser& parser);
    // Reads the tokens of a declaration up to ">" outside a quoted literal.
    virtual char ParseQuotedTextList(TxdXmlParser& parser);
    virtual void WriteAttributeList(TxdStream& stream, int count) const;
    virtual bool HasChildContainers() const;

    TxdNodeList& Nodes() { return FNodes; }
    const TxdNodeList& Nodes() const { return FNodes; }
    // The first piece of the node's text (character data or a CDATA section).
    int ValueIndex() const { return FValueIndex; }
    // The node holds more than one piece of text. An element's value joins
    // the pieces of its first text, split by comments, instructions or CDATA
    // sections, up to its first child element.
    bool HasSplitText() const { return FSplitText; }

protected:
    // A piece of text was added at the index.
    void NoteTextPiece(int index);

    TxdNodeList FNodes;
    int FTagNodeCount = 0;
    int FValueIndex = -1;
    bool FSplitText = false;
};

class TxdElement : public TxdContainerNode {
    QUORLANE_CLASS(TxdElement)
public:
    explicit TxdElement(TXmlDocument* document) : TxdContainerNode(document) {}
    std::string GetName() const override { return TextOfId(FNameId); }
    const std::string& NameRef() const { return StringById(FNameId); }
    // The name's id in the document's string table.
    int32_t NameId() const { return FNameId; }
    std::string GetValue() const override;
    std::string_view ValueUtf8(std::string& scratch) const override;
    int32_t PlainValueId() const override;
    void SetName(const std::string& name) override { FNameId = IdOfString(name); }
    void SetValue(const std::string& value) override;
    void CopyFrom(const TXmlNode& source) override;
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
    TxdNodeKind GetKind() const override { return nkElement; }

    virtual uint8_t GetClosingStyle() const;
    virtual void SetClosingStyle(uint8_t style) { FClosingStyle = style; }
    virtual void ParseIntermediateText(TxdXmlParser& parser);
    virtual TXmlNode* ParseElementList(TxdXmlParser& parser, uint32_t allowedKinds);

protected:
    int32_t FNameId = 0;
    uint8_t FClosingStyle = 0;

private:
    // The last child ends a piece of text: a comment, an instruction or a CDATA section.
    bool AfterTextBreak() const;
    // Whether the text keeps its blanks: KeepWhitespace, or xml:space="preserve"
    // on the element or, failing an xml:space of its own, its nearest ancestor
    // that has one.
    bool KeepsBlanks() const;
};

class TxdDocType : public TxdElement {
    QUORLANE_CLASS(TxdDocType)
public:
    explicit TxdDocType(TXmlDocument* document);
    ~TxdDocType() override;
    TxdNodeKind GetKind() const override { return nkDocType; }
    void CopyFrom(const TXmlNode& source) override;
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
    void ParseIntermediateText(TxdXmlParser& parser) override;

    TxdCharData* ExternalId() const { return FExternalId.get(); }
    TxdQuotedText* SystemLiteral() const { return FSystemLiteral.get(); }
    TxdQuotedText* PublicLiteral() const { return FPublicLiteral.get(); }

private:
    std::unique_ptr<TxdCharData> FExternalId;
    std::unique_ptr<TxdQuotedText> FSystemLiteral;
    std::unique_ptr<TxdQuotedText> FPublicLiteral;
};

class TxdDtdElement : public TxdElement {
    QUORLANE_CLASS(TxdDtdElement)
public:
    using TxdElement::TxdElement;
    TxdNodeKind GetKind() const override { return nkDtdElement; }
    std::string GetValue() const override { return GetContentText(); }
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
    void WriteContent(TxdStream& stream) const override;
    virtual const char* Keyword() const { return "ELEMENT"; }
};

class TxdDtdAttList : public TxdDtdElement {
    QUORLANE_CLASS(TxdDtdAttList)
public:
    using TxdDtdElement::TxdDtdElement;
    TxdNodeKind GetKind() const override { return nkDtdAttList; }
    const char* Keyword() const override { return "ATTLIST"; }
};

class TxdDtdEntity : public TxdDtdElement {
    QUORLANE_CLASS(TxdDtdEntity)
public:
    using TxdDtdElement::TxdDtdElement;
    TxdNodeKind GetKind() const override { return nkDtdEntity; }
    const char* Keyword() const override { return "ENTITY"; }
};

class TxdDtdNotation : public TxdDtdElement {
    QUORLANE_CLASS(TxdDtdNotation)
public:
    using TxdDtdElement::TxdDtdElement;
    TxdNodeKind GetKind() const override { return nkDtdNotation; }
    const char* Keyword() const override { return "NOTATION"; }
};

// The XML declaration; its version, encoding and standalone are attributes.
class TxdDeclaration : public TxdContainerNode {
    QUORLANE_CLASS(TxdDeclaration)
public:
    using TxdContainerNode::TxdContainerNode;
    std::string GetName() const override { return "xml"; }
    TxdNodeKind GetKind() const override { return nkDeclaration; }
    TXmlNode* ParseFrom(TxdXmlParser& parser) override;
    void WriteTo(TxdStream& stream) const override;
    std::string GetEncoding() const { return GetAttributeValueByName("encoding"); }
    void SetEncoding(const std::string& value) { SetAttributeValueByName("encoding", value); }
    void SetVersion(const std::string& value) { SetAttributeValueByName("version", value); }
};
