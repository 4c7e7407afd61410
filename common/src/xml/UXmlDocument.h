#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/src/xml/UXmlEncodings.h"
#include "common/src/xml/UXmlNode.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "common/src/xml/UxdDebug.h"
#include "common/src/xml/UxdStringTable.h"

class TxdStream;
class TxdXmlParser;

// The class of the nodes a document makes for new elements, as the function
// that makes one on the document.
using TxdElementClass = TxdElement* (*)(TXmlDocument* document);

// An XML document: the root nodes (declaration, comments, instructions, the
// document type, the root element and any text between them), the string
// table of all its nodes, its options, and the encoding it was read with.
//
// Reading is this library's own parser: the five predefined entities,
// character references and the internal general entities the document type
// declares are replaced (an entity that would expand beyond
// MaxEntityExpansion bytes, or refers to itself, a value that would grow
// beyond MaxExpandedValue, and a document whose entities add more than
// EntityExpansionBound of its size across its values fail the load as the
// parser meets them); no external entity or identifier is resolved (a
// reference to one stays as written), and nesting is limited to MaxDepth
// levels. Every line end is a line feed (CR LF and a lone CR alike), and an
// attribute value is normalised as XML says: each blank a space, and a value
// the internal subset declares of another type than CDATA without blanks at
// its ends or runs of them.
class TXmlDocument : public TxdDebugComponent {
    QUORLANE_CLASS(TXmlDocument)
public:
    static constexpr int DefaultMaxDepth = 1000;
    static constexpr int MaxFaults = 100;

    // A document with an empty root element.
    explicit TXmlDocument(TxdDebugComponent* owner = nullptr);
    TXmlDocument(TxdDebugComponent* owner, bool withDeclaration, bool withRootElement);
    ~TXmlDocument() override;

    TxdElement* Root() const;
    TXmlNode* GetRootContainers(int index) const;
    int RootContainerCount() const;
    TxdNodeList& RootNodeList() { return FRootNodes; }
    const TxdNodeList& RootNodeList() const { return FRootNodes; }
    TxdStringTable& StringTable() { return *FStringTable; }
    const TxdStringTable& StringTable() const { return *FStringTable; }

    // The class of the elements the document makes (those parsed, added by
    // AddChild and the root element of New): TxdElement here. The
    // constructor's root element is a TxdElement whatever a subclass says.
    virtual TxdElementClass ElementClass() const;
    virtual void Clear();
    virtual void New();
    // Raises the file's open error ("Cannot open file ..."); a document that
    // nests deeper than MaxDepth, or is in an encoding that cannot be read,
    // raises a message naming the place.
    // Reads the document a URL names into memory, 1024 bytes at a time, and
    // loads it; the bytes read. Only local files ("file:" URLs) are read:
    // any other URL gives the fail message "Cannot open URL <url>" and 0.
    virtual int64_t LoadFromURL(const QString& url);
    virtual void LoadFromFile(const QString& fileName);
    virtual void LoadFromStream(TxdStream& stream);
    virtual void ReadFromString(const std::string& text);
    virtual void SaveToFile(const QString& fileName);
    virtual void SaveToStream(TxdStream& stream);
    virtual QString WriteToString();
    virtual std::string WriteToUtf8String();
    virtual QString WriteToWideString();
    void WriteStream(TxdStream& stream);

    void DebugMessage(TObject* sender, TxdDebugLevel level, const std::string& text) override;
    // A fault of the load found at a place the parser has passed.
    void FaultAt(TObject* sender, const std::string& text, int64_t line, int64_t column);
    // Whether the document type declares a general entity of the name
    // (internal or external); false without a document type.
    bool IsEntityDeclared(std::string_view name);
    // The warn and fail messages of the last load (at most MaxFaults).
    const std::vector<std::string>& Faults() const { return FFaults; }
    int64_t FaultCount() const { return FFaultCount; }
    // Where the parser stood when the first fault of the last load was
    // reported (line and column from 1); 0 when there was none or it came after
    // the parse.
    int64_t FirstFaultLine() const { return FFirstFaultLine; }
    int64_t FirstFaultColumn() const { return FFirstFaultColumn; }
    // While a load runs: the parser's line and column (from 1); 0 otherwise.
    int64_t ParseLine() const;
    int64_t ParseColumn() const;
    // While a load runs: whether the texts stored are well-formed UTF-8
    // (those a reference or an entity expands are not vouched for).
    bool ParsingCheckedUtf8() const;
    // The file offset of the first byte that is not UTF-8 in the UTF-8
    // document read last (each such byte was read as U+FFFD); -1 when none.
    int64_t FirstInvalidUtf8Offset() const { return FFirstInvalidUtf8; }
    // The internal general entities of the document type read last; null when none.
    const TxdEntityMap* Entities() const { return FEntities.empty() ? nullptr : &FEntities; }
    // A value's stored text with its references replaced (ReplaceEntities
    // with Entities(); an attribute's as attribute values are normalised).
    std::string ExpandValue(const std::string& raw, bool attribute = false) const;

    // Events.
    std::function<void(TXmlNode*)> OnNodeNew;
    std::function<void(TXmlNode*)> OnNodeLoaded;
    std::function<void(int64_t)> OnProgress;
    // The bytes a load reads from its source, in order.
    std::function<void(const char*, int64_t)> OnRead;
    void DoNodeNew(TXmlNode* node) {
        if (OnNodeNew)
            OnNodeNew(node);
    }
    void DoNodeLoaded(TXmlNode* node) {
        if (OnNodeLoaded)
            OnNodeLoaded(node);
    }
    void DoProgress(int64_t position) {
        if (OnProgress)
            OnProgress(position);
    }
    bool AbortParsing = false;

    // Options.
    std::string EmptyElementClose = "/>";
    bool DropCommentsOnParse = false;
    int LineEndStyle = 1;  // 0 LF, 1 CR LF
    bool FloatExponentAllowed = true;
    int FloatDigits = 6;
    TxdEncoding Encoding = xeUtf8;
    int CodePage = 0;
    bool RepairEndTagMismatch = false;
    std::string IndentText = "\t";
    uint8_t ElementCloseStyle = 2;
    bool KeepWhitespace = false;
    // Parsed texts are kept once per distinct text; off, each gets an entry
    // of its own without a look-up (for a reader that frees records as it
    // goes, where texts seldom repeat).
    bool InternTexts = true;
    // LoadFromFile reads the file ahead on a thread of its own.
    bool ReadAhead = false;
    // Element values keep their line breaks as XML gives them (a line feed
    // for a break in the text, CR LF only where references say so); off,
    // each line feed of a value becomes LineEndStyle's break.
    bool KeepLineEnds = true;
    // Set when a parsed attribute is named xml:space: only then do values
    // look for xml:space="preserve" around them.
    bool HasXmlSpace = false;
    int OutputLayout = 0;  // 0 compact, 1 readable
    bool UseLocalTimeOffset = false;
    bool WriteDefaultValues = true;
    int MaxDepth = DefaultMaxDepth;
    // An element without an attribute that the internal subset declares with
    // a default (<!ATTLIST glob weight CDATA "50">, or #FIXED) gets it, after
    // its own, as XML asks of a processor that reads that subset.
    bool SupplyDefaultAttributes = false;
    TxdBomInfo BomInfo;

    // Element nesting while parsing.
    int ParseDepth = 0;

    // Takes the internal general entities and attribute declarations from
    // the document type read so far, once a load: the parser does it as the
    // root element starts (a document without one at the end).
    void CollectEntities();
    // The parser's, for each stored text and attribute value: counts what its
    // entities add; raises past MaxExpandedValue for the value or past the
    // document's bound.
    void CountExpansion(std::string_view raw);
    // The parser's, once an element's attributes are read: the declared ones
    // of another type than CDATA normalised, the defaults supplied.
    void ApplyAttributeDeclarations(TxdElement* element);

private:
    // The start of a new document: the options' defaults, then a declaration
    // (version 1.0, UTF-8) and an empty root element when asked.
    void CreateEx(bool withDeclaration, bool withRootElement);
    void ResetOptions();
    void NoteFault(const std::string& text, int64_t line, int64_t column);

    TxdNodeList FRootNodes;
    std::unique_ptr<TxdStringTable> FStringTable;
    std::vector<std::string> FFaults;
    int64_t FFaultCount = 0;
    int64_t FFirstFaultLine = 0;
    int64_t FFirstFaultColumn = 0;
    int64_t FFirstInvalidUtf8 = -1;
    TxdXmlParser* FParser = nullptr;  // during a load
    // An attribute the internal subset declares for an element.
    struct TAttributeDecl {
        std::string Name;
        bool Tokenized = false;  // of another type than CDATA
        bool HasDefault = false;
        std::string Default;  // stored text, normalised
    };
    void CollectAttributeDecls(const TXmlNode* docType);
    void AddAttributeDecls(const TXmlNode* attList);

    TxdEntityMap FEntities;
    TxdEntitySizes FEntitySizes;
    std::unordered_map<std::string, std::vector<TAttributeDecl>> FAttributeDecls;
    bool FDeclarationsTaken = false;
    int64_t FLoadedBytes = 0;   // the size of the document read last
    uint64_t FEntityBytes = 0;  // what the entities of the values parsed add
    // The general entity names the document type declares, taken at the
    // first question of a load.
    std::vector<std::string> FDeclaredNames;
    bool FDeclaredNamesTaken = false;
};
