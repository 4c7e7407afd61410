/*
 * Keeps an XML document as a list of root nodes, fills it by parsing a stream and writes it back
 * out. The file, URL and string loaders end in LoadFromStream, which resets the results of the
 * previous load, runs a TxdXmlParser and takes over its encoding and fault data. While parsing,
 * FParser points to that parser, so that faults and position queries can tell the current place.
 * Saving goes through SaveToStream, which chooses mark and encoding, and then WriteStream, which
 * lets each root node write itself.
 */
#include "common/src/xml/UXmlDocument.h"

#include <QUrl>
#include <algorithm>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlParser.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "common/src/xml/UXmlWriter.h"
#include "common/src/xml/UxdStreams.h"

namespace {
constexpr int ReadChunkSize = 64 * 1024;
constexpr int WriteChunkSize = 256;
}  // namespace

TXmlDocument::TXmlDocument(TxdDebugComponent* owner)
    : TxdDebugComponent(owner), FStringTable(std::make_unique<TxdStringTable>(owner)) {
    CreateEx(false, true);
}

TXmlDocument::TXmlDocument(TxdDebugComponent* owner, bool withDeclaration, bool withRootElement)
    : TxdDebugComponent(owner), FStringTable(std::make_unique<TxdStringTable>(owner)) {
    CreateEx(withDeclaration, withRootElement);
}

void TXmlDocument::CreateEx(bool withDeclaration, bool withRootElement) {
    // Gives the options their first values through ResetOptions, so it must come before the nodes
    // are added. RepairEndTagMismatch is not part of that reset: Clear and New leave it as the
    // caller set it.
    Clear();
    RepairEndTagMismatch = false;
    if (withDeclaration) {
        auto* d = new TxdDeclaration(this);
        FRootNodes.Add(d);
        d->SetVersion("1.0");
        d->SetEncoding("UTF-8");
    }
    if (withRootElement)
        FRootNodes.Add(new TxdElement(this));
}

// Frees the nodes while the string table and the other members still exist.
TXmlDocument::~TXmlDocument() { FRootNodes.Clear(); }

void TXmlDocument::ResetOptions() {
    EmptyElementClose = "/>";
    DropCommentsOnParse = false;
    LineEndStyle = 1;
    FloatExponentAllowed = true;
    FloatDigits = 6;
    Encoding = xeUtf8;
    IndentText = "\t";
    ElementCloseStyle = 2;
    KeepWhitespace = false;
    OutputLayout = 0;
    UseLocalTimeOffset = false;
    WriteDefaultValues = true;
}

TxdElementClass TXmlDocument::ElementClass() const {
    return [](TXmlDocument* document) { return new TxdElement(document); };
}

// The cast relies on a node of kind nkElement being a TxdElement.
TxdElement* TXmlDocument::Root() const { return static_cast<TxdElement*>(FRootNodes.FirstOfKind(nkElement)); }

TXmlNode* TXmlDocument::GetRootContainers(int index) const {
    // The index goes down only at container nodes, because && skips the decrement for others. With
    // index 1 the first container lowers it to 0 and the second is returned; an index past the
    // last container gives null.
    for (TXmlNode* n : FRootNodes.Items())
        if (dynamic_cast<TxdContainerNode*>(n) && index-- == 0)
            return n;
    return nullptr;
}

int TXmlDocument::RootContainerCount() const {
    int count = 0;
    for (TXmlNode* n : FRootNodes.Items())
        if (dynamic_cast<TxdContainerNode*>(n))
            ++count;
    return count;
}

void TXmlDocument::Clear() {
    FStringTable->Clear();
    FRootNodes.Clear();
    ResetOptions();
}

void TXmlDocument::New() {
    Clear();
    auto* d = new TxdDeclaration(this);
    FRootNodes.Add(d);
    d->SetVersion("1.0");
    d->SetEncoding("UTF-8");
    Encoding = xeUtf8;
    FRootNodes.Add(ElementClass()(this));
}

void TXmlDocument::DebugMessage(TObject* sender, TxdDebugLevel level, const std::string& text) {
    // Warnings and worse count as faults, except the message about an unknown encoding. Every
    // message is still passed on to the base class.
    if (level >= dlWarn && text != TxdXmlParser::UnknownEncodingText) {
        // The place is wanted for the first fault alone.
        const bool first = FFaultCount == 0 && FParser;
        NoteFault(text, first ? FParser->LineNumber() : 0, first ? FParser->ColumnNumber() : 0);
    }
    TxdDebugComponent::DebugMessage(sender, level, text);
}

// For callers that know the place of the fault themselves. It calls the base class directly, since
// this class's own DebugMessage would count the fault a second time.
void TXmlDocument::FaultAt(TObject* sender, const std::string& text, int64_t line, int64_t column) {
    NoteFault(text, line, column);
    TxdDebugComponent::DebugMessage(sender, dlWarn, text);
}

void TXmlDocument::NoteFault(const std::string& text, int64_t line, int64_t column) {
    // The place is stored for the first fault only, and only during parsing; a first fault
    // reported later leaves line and column at 0.
    if (FFaultCount == 0 && FParser) {
        FFirstFaultLine = line;
        FFirstFaultColumn = column;
    }
    ++FFaultCount;
    // FFaultCount goes on rising after the list of texts has reached MaxFaults, so the two may
    // differ.
    if (FFaults.size() < size_t(MaxFaults))
        FFaults.push_back(text);
}

bool TXmlDocument::IsEntityDeclared(std::string_view name) {
    // Once the root element has started, the document type is complete.
    if (!FDeclaredNamesTaken) {
        // Until a root element exists the list is rebuilt on each call, because declarations may
        // still be added. The first call that finds a root builds it a last time, and later calls
        // only search it.
        FDeclaredNames.clear();
        FDeclaredNamesTaken = Root() != nullptr;
        if (const TXmlNode* docType = FRootNodes.FirstOfKind(nkDocType))
            for (int i = 0; i < docType->GetNodeCount(); ++i)
                if (const TXmlNode* e = docType->GetNodes(i); e->GetKind() == nkDtdEntity && e->GetName() != "%")
                    FDeclaredNames.push_back(e->GetName());
    }
    return std::find(FDeclaredNames.begin(), FDeclaredNames.end(), name) != FDeclaredNames.end();
}

int64_t TXmlDocument::ParseLine() const { return FParser ? FParser->LineNumber() : 0; }

int64_t TXmlDocument::ParseColumn() const { return FParser ? FParser->ColumnNumber() : 0; }

bool TXmlDocument::ParsingCheckedUtf8() const { return FParser && FParser->GivesCheckedUtf8(); }

int64_t TXmlDocument::LoadFromURL(const QString& url) {
    const QUrl location(url);
    // Only URLs of local files are read; others are reported as a failure and give 0.
    if (!location.isLocalFile()) {
        DebugMessage(this, dlFail, XmlFormat("Cannot open URL %s", url.toStdString().c_str()));
        return 0;
    }
    TxdFileStream file(location.toLocalFile(), TxdFileStream::fmOpenRead);
    std::string bytes;
    char piece[1024];
    // The file is read whole into memory before parsing, which also provides the byte count to
    // return.
    for (int64_t n; (n = file.Read(piece, sizeof piece)) > 0;)
        bytes.append(piece, size_t(n));
    TxdStringStream stream(bytes);
    LoadFromStream(stream);
    return int64_t(bytes.size());
}

void TXmlDocument::LoadFromFile(const QString& fileName) {
    if (ReadAhead) {
        TxdReadAheadStream stream(fileName);
        LoadFromStream(stream);
    } else {
        TxdFileStream stream(fileName, TxdFileStream::fmOpenRead);
        LoadFromStream(stream);
    }
}

void TXmlDocument::LoadFromStream(TxdStream& stream) {
    // Clear is not used here because it would reset the options too, and those set before loading,
    // such as KeepWhitespace, must hold for this parse.
    FStringTable->Clear();
    FRootNodes.Clear();
    FFaults.clear();
    FFaultCount = 0;
    FFirstFaultLine = 0;
    FFirstFaultColumn = 0;
    FFirstInvalidUtf8 = -1;
    FEntities.clear();
    FEntitySizes.clear();
    FAttributeDecls.clear();
    FDeclarationsTaken = false;
    FEntityBytes = 0;
    // A negative stream size is taken as 0.
    FLoadedBytes = std::max<int64_t>(stream.Size(), 0);
    FDeclaredNames.clear();
    FDeclaredNamesTaken = false;
    ParseDepth = 0;
    TxdXmlParser parser(this, &stream, ReadChunkSize);
    // The parser lives on the stack, so FParser must not outlive this call. The scope object
    // resets it even when ParseStream throws.
    struct TParserScope {
        TxdXmlParser*& Slot;
        ~TParserScope() { Slot = nullptr; }
    } scope{FParser};
    FParser = &parser;
    parser.ParseStream();
    // Reset early as well, so that the steps below count as outside parsing: their warnings are
    // counted as faults but store no line or column.
    FParser = nullptr;
    FFirstInvalidUtf8 = parser.FirstInvalidOffset();
    CollectEntities();
    // Taken over from the parser, so that a later SaveToStream writes in the encoding that was
    // read.
    Encoding = parser.Encoding();
    CodePage = parser.CodePage();
    BomInfo = parser.BomInfo();
    // At most one of the two warnings is given: an offset of 0 or more means bad UTF-8 with a
    // known place, otherwise only the number of bytes that failed to convert is reported.
    if (parser.FirstInvalidOffset() >= 0)
        DebugMessage(this, dlWarn,
                     XmlFormat("%lld bytes are not UTF-8, the first at byte offset %lld; each was read as U+FFFD",
                               static_cast<long long>(parser.InvalidBytes()),
                               static_cast<long long>(parser.FirstInvalidOffset())));
    else if (parser.InvalidBytes() > 0)
        DebugMessage(this, dlWarn,
                     XmlFormat("%lld bytes could not be converted from encoding %s",
                               static_cast<long long>(parser.InvalidBytes()), EncodingName(Encoding)));
    DoProgress(stream.Size());
}

void TXmlDocument::ReadFromString(const std::string& text) {
    TxdStringStream stream(text);
    LoadFromStream(stream);
}

void TXmlDocument::SaveToFile(const QString& fileName) {
    TxdFileStream stream(fileName, TxdFileStream::fmCreate);
    SaveToStream(stream);
}

// Derives the byte-order mark from Encoding alone: FE FF for xeUnicodeFFFE, FF FE for xeUtf16,
// none for xeAnsi and xeUtf8. Any other encoding is reported as a failure and no node is written.
void TXmlDocument::SaveToStream(TxdStream& stream) {
    TxdXmlWriter writer(this, &stream, WriteChunkSize);
    TxdBomInfo bom;
    bom.Encoding = Encoding;
    switch (Encoding) {
    case xeAnsi:
    case xeUtf8: break;
    case xeUnicodeFFFE:
        bom.Bom[0] = 0xFE;
        bom.Bom[1] = 0xFF;
        bom.Len = 2;
        break;
    case xeUtf16:
        bom.Bom[0] = 0xFF;
        bom.Bom[1] = 0xFE;
        bom.Len = 2;
        break;
    default: DebugMessage(this, dlFail, XmlFormat("unsupported encoding (%s)", EncodingName(Encoding))); return;
    }
    bom.HasBom = bom.Len > 0;
    // Replaces what the last load found, so a UTF-8 document that was read with a mark is saved
    // without one.
    BomInfo = bom;
    if (bom.HasBom) {
        // The mark's bytes are already in their final form, so they go out before the real target
        // encoding is set for the nodes.
        writer.TargetEncoding = xeUtf8;
        writer.Write(bom.Bom, bom.Len);
    }
    writer.TargetEncoding = Encoding;
    writer.CodePage = CodePage;
    WriteStream(writer);
    // Must follow the last node, so that text still buffered in the writer reaches the stream.
    writer.Flush();
}

QString TXmlDocument::WriteToString() {
    TxdStringStream s;
    SaveToStream(s);
    return Utf8ToWideString(s.DataString());
}

// Lets the nodes write straight into the string stream, without the mark and the target encoding
// that SaveToStream sets up; the value of Encoding does not matter here.
std::string TXmlDocument::WriteToUtf8String() {
    TxdStringStream s;
    WriteStream(s);
    return s.DataString();
}

QString TXmlDocument::WriteToWideString() { return Utf8ToWideString(WriteToUtf8String()); }

void TXmlDocument::WriteStream(TxdStream& stream) {
    DoProgress(0);
    for (int i = 0; i < FRootNodes.Count(); ++i) {
        TXmlNode* n = FRootNodes[i];
        // Only a declaration that is the very first node is announced; the message does not affect
        // what is written.
        if (i == 0 && n->GetKind() == nkDeclaration)
            DebugMessage(this, dlInfo,
                         XmlFormat("writing declaration with encoding \"%s\" and codepage %d",
                                   static_cast<TxdDeclaration*>(n)->GetEncoding().c_str(), CodePage));
        n->WriteTo(stream);
    }
    DoProgress(stream.Size());
}
