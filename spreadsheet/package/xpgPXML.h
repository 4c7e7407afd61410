#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/src/base/UObject.h"

// One attribute of the current start tag.
struct TXpgXmlAttribute {
    QString Name;  // qualified name as written
    QString LocalName;
    QString NamespaceURI;  // empty for an attribute without prefix
    QString Value;         // entities and character references decoded
    uint32_t HashA = 0;    // byte sum of the local name
    uint32_t HashB = 0;    // RS hash of the local name
    bool Shared = false;   // Value is a string the reader shares among tags
};
// The attributes of a start tag, grown as tags need more.
using TXpgXmlAttributeArray = std::vector<TXpgXmlAttribute>;

// The attributes of the current start tag, as handlers read them: the
// reader's attribute array (shared, not copied) and the count of its entries
// that belong to the tag.
class TXpgXMLAttributeList : public TObject {
    QUORLANE_CLASS(TXpgXMLAttributeList)
public:
    int GetCount() const { return FCount; }
    const QString& GetAttributes(int i) const { return At(i).Name; }
    const QString& GetLocalName(int i) const { return At(i).LocalName; }
    const QString& GetNamespaceURI(int i) const { return At(i).NamespaceURI; }
    const QString& GetValues(int i) const { return At(i).Value; }
    uint32_t GetHashA(int i) const { return At(i).HashA; }
    uint32_t GetHashB(int i) const { return At(i).HashB; }
    QString GetAsText(int i) const;
    // Index of the attribute with this local name (and namespace), -1 when absent.
    int IndexOf(const QString& localName, const QString& namespaceURI = QString()) const;
    const QString* Find(const QString& localName, const QString& namespaceURI = QString()) const;
    // The reader's array before each start tag: its first count entries, their
    // names and values already text, are the tag's attributes.
    void SetAttributes(TXpgXmlAttributeArray& array, int count);
    // Appends an entry given as text; its hashes are those of its local name.
    void Add(const QString& name, const QString& value);
    // Appends the first count entries of an array, as Add does.
    void AddList(const TXpgXmlAttributeArray& array, int count);
    // The entries, the first GetCount of which are the list's.
    const TXpgXmlAttributeArray& Entries() const { return *FItems; }
    void Clear() { FCount = 0; }

private:
    const TXpgXmlAttribute& At(int i) const;
    TXpgXmlAttributeArray FOwn;
    TXpgXmlAttributeArray* FItems = &FOwn;
    int FCount = 0;
};

// Streaming XML reader: scans UTF-8 bytes and raises events for start tags,
// end tags, processing instructions and comments. The buffer grows as a token
// needs it (up to MaxTokenSize); names are resolved to namespace URI and local
// name; character references, CDATA and _xHHHH_ escapes in text are decoded;
// DTDs are skipped and never expanded.
class TXpgReadXML : public TObject {
    QUORLANE_CLASS(TXpgReadXML)
public:
    TXpgReadXML();

    virtual void Clear() {}
    // Parses the whole stream; returns the number of bytes consumed.
    virtual int64_t LoadFromStream(QIODevice& stream);
    // The same parse, tolerant of markup written loosely: an attribute value
    // may stand unquoted (it ends at a blank, '>' or "/>"), an attribute
    // without a value is passed over, and an element's text loses its leading
    // CR and LF, so that text of line ends alone is no text.
    virtual int64_t LoadFromStreamLenient(QIODevice& stream);
    virtual void ProcessingInstruction() {}
    virtual void BeginElement() {}
    virtual void EndElement() {}
    virtual void Comment() {}

    // Queries, valid inside an event.
    QString GetName() const;   // local name
    QString GetQName() const;  // as written
    QString GetPrefix() const;
    const QString& GetNamespaceURI() const { return FNamespace; }
    uint32_t GetTagHashA() const { return FTagHashA; }  // over the local name
    uint32_t GetTagHashB() const { return FTagHashB; }
    // True when the local name equals text (and, when given, the namespace matches).
    bool NameIs(const char* text) const;
    bool NameIs(const QString& namespaceURI, const char* localName) const;
    bool TagStartsWithC() const { return FLocalLen > 0 && At(FLocalStart) == 'c'; }
    bool TagStartsWithV() const { return FLocalLen > 0 && At(FLocalStart) == 'v'; }
    bool HasText() const { return FHasText; }
    QString GetText() const;
    // The comment text, inside Comment; the instruction's data inside ProcessingInstruction.
    QString GetComment() const;
    TXpgXMLAttributeList& Attributes() { return FAttributes; }
    int Depth() const { return int(FOpen.size()); }
    // Inside BeginElement: skip this element's whole content; no events are
    // raised for it, its end tag included.
    void SkipElement();
    // Byte offset of the current token in the stream, for messages.
    int64_t Offset() const { return FConsumedBefore + FTokenStart; }

    // Limits against hostile input.
    int64_t MaxTokenSize = 256LL * 1024 * 1024;
    int MaxDepth = 1000;
    // Decode _xHHHH_ escapes in element text (SpreadsheetML strings).
    bool DecodeXEscapes = true;

protected:
    TXpgXMLAttributeList FAttributes;

private:
    char At(int64_t i) const { return FBuf.constData()[i]; }
    bool Fill(int64_t keepFrom);
    bool Need(int64_t pos);
    int64_t FindSeq(int64_t from, const char* seq, int n);
    [[noreturn]] void Fail(const QString& what) const;
    int64_t Parse(QIODevice& stream);
    void ParseStartTag(int64_t lt);
    void CheckOutsideText(int64_t from, int64_t to);
    int64_t ScanTagName(int64_t p);
    int64_t ScanAttributes(int64_t p, int64_t nameStart, int64_t nameLen, bool& empty);
    int64_t ScanValue(int64_t p, int64_t nameStart, int64_t nameLen, int64_t& valueStart, int64_t& valueLen);
    int64_t SkipLooseAttribute(int64_t p);
    void BindNamespaces(int depth);
    void TakeAttributes();
    void ParseEndTag(int64_t lt);
    void ParsePI(int64_t lt);
    void ParseBang(int64_t lt);
    void ReadTextAfter(int64_t pos);
    void CollectText(int64_t pos);
    void DropLeadingLineEnds();
    void PushNamespaces();
    void SplitTagName(int64_t nameStart, int64_t nameLen);
    void DecodeAttribute(TXpgXmlAttribute& x, int64_t first, int64_t len) const;
    QString ResolvePrefix(QByteArrayView prefix, bool isElement) const;
    void PopBindings(int depth);
    QByteArrayView OpenName(qsizetype i) const;
    QString Decode(int64_t first, int64_t len, bool attribute) const;
    QString AttributeText(int64_t first, int64_t len) const;

    QIODevice* FStream = nullptr;
    bool FLenient = false;
    QByteArray FBuf;
    int64_t FLen = 0;             // valid bytes in FBuf
    int64_t FConsumedBefore = 0;  // stream bytes dropped from the front of FBuf
    bool FEof = false;
    int64_t FTokenStart = 0;

    // current tag
    int64_t FPrefixStart = 0, FPrefixLen = 0, FLocalStart = 0, FLocalLen = 0;
    uint32_t FTagHashA = 0, FTagHashB = 0;
    QString FNamespace;
    bool FHasText = false;
    // The text following the start tag: spans of FBuf, CDATA already unwrapped.
    struct TTextSpan {
        int64_t Start, Len;
        bool CData;
    };
    QVarLengthArray<TTextSpan, 4> FText;
    int64_t FCommentStart = 0, FCommentLen = 0;
    int FSkipDepth = 0;
    bool FSkipRequested = false;

    struct TRawAttr {
        int64_t NameStart, NameLen, ValueStart, ValueLen;
    };
    QVarLengthArray<TRawAttr, 16> FRaw;
    // The decoded attributes of the current tag, shared with FAttributes.
    TXpgXmlAttributeArray FAttrArray;
    // Prefixes are spans of FPrefixes, a stack as the bindings are.
    struct TBinding {
        qsizetype PrefixStart, PrefixLen;
        QString URI;
        int Depth;
    };
    QVarLengthArray<TBinding, 8> FBindings;
    QVarLengthArray<char, 128> FPrefixes;
    // Qualified names of the open elements, one after another in FOpenNames.
    QVarLengthArray<qsizetype, 32> FOpen;  // where each name starts
    QVarLengthArray<char, 512> FOpenNames;
    bool FRootSeen = false;
};

// Decodes _xHHHH_ escapes of SpreadsheetML strings.
QString XmlDecodeXEscapes(const QString& text);
// The text of these UTF-8 bytes with references resolved and line ends
// normalised; in an attribute value tabs and line ends become spaces.
QString XmlDecodeBytes(const char* bytes, int64_t len, bool attribute);
