// Reading and writing the source form of every node kind.
#include <algorithm>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlNode.h"
#include "common/src/xml/UXmlParser.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "common/src/xml/UxdStreams.h"

namespace {

// Gives each kind its own bit, so a set of kinds is one 32-bit word and ParseElementList tests a
// tag with a single AND. The shift is defined only while the kind's ordinal stays below 32.
constexpr uint32_t Bit(TxdNodeKind k) { return 1u << unsigned(k); }

// nkEndTag has to be in this set: ParseElementList checks the mask before it looks at end tags, so
// without it an element could not be closed.
const uint32_t ElementContentKinds = Bit(nkElement) | Bit(nkAttribute) | Bit(nkComment) | Bit(nkCData) |
                                     Bit(nkInstruction) | Bit(nkCharData) | Bit(nkWhiteSpace) | Bit(nkQuotedText) |
                                     Bit(nkUnknown) | Bit(nkEndTag);
// Neither nkElement nor nkEndTag is here. Inside the brackets of a document type such a tag is
// reported as illegal and ends the list, whose regular end is "]".
const uint32_t DocTypeKinds = Bit(nkComment) | Bit(nkDtdElement) | Bit(nkDtdAttList) | Bit(nkDtdEntity) |
                              Bit(nkDtdNotation) | Bit(nkInstruction) | Bit(nkCharData);

// Makes a byte printable for the messages below. A zero byte would end the C string passed to "%s"
// and show as nothing, so it is spelled out.
std::string ByteText(char c) {
    if (c == 0)
        return "#0";
    return std::string(1, c);
}

// Counts element nesting while parsing; too deep raises.
class TDepthGuard {
public:
    // The depth is raised before the comparison, so MaxDepth itself is still allowed: with a limit
    // of 3 the third nested element passes and the fourth raises.
    TDepthGuard(TXmlDocument* doc, TxdXmlParser& parser) : FDoc(doc) {
        if (++FDoc->ParseDepth > FDoc->MaxDepth)
            throw Exception(QStringLiteral("XML nesting is deeper than ") + QString::number(FDoc->MaxDepth) +
                            QStringLiteral(" levels at line ") + QString::number(parser.LineNumber()) +
                            QStringLiteral(" (pos ") + QString::number(parser.Position()) + QStringLiteral(")"));
    }
    // Runs on normal returns and when an exception from a nested element passes through, so
    // siblings do not add up and only open elements count.
    ~TDepthGuard() { --FDoc->ParseDepth; }

private:
    TXmlDocument* FDoc;
};

// Having no blanks or a single space is the normal case. Testing OnDebugMessage first also spares
// the formatting when nobody listens.
void NonDefaultBlanks(TXmlNode& node, TxdXmlParser& p, const std::string& blanks) {
    if (!blanks.empty() && blanks != " " && node.Document()->OnDebugMessage)
        node.DebugMessage(dlHint, XmlFormat("non-default chardata at line %lld (pos %lld)",
                                            XmlFormatPos(p.LineNumber()), XmlFormatPos(p.Position())));
}

}  // namespace

// --- text family

TXmlNode* TxdQuotedText::ParseFrom(TxdXmlParser& p) {
    // SkipWhitespace hands back the first non-blank character already consumed, so the cursor now
    // stands behind the opening quote.
    const char c = p.SkipWhitespace();
    // Stored even when it is no quote: TxdAttribute::ParseFrom looks at it afterwards to learn
    // whether a value was read at all.
    QuoteChar = c;
    if (c == '"' || c == '\'')
        SetRawValue(p.ReadStringUntilChar(c));
    else
        DebugMessage(dlWarn, XmlFormat("quote char expected at pos %lld", XmlFormatPos(p.Position())));
    return this;
}

// The node holds only the text between the delimiters; WriteTo puts both back. The CDATA section
// below works the same way.
TXmlNode* TxdComment::ParseFrom(TxdXmlParser& p) {
    SetRawValue(p.ReadStringUntil("-->"));
    return this;
}

TXmlNode* TxdCData::ParseFrom(TxdXmlParser& p) {
    SetRawValue(p.ReadStringUntil("]]>"));
    return this;
}

TXmlNode* TxdInstruction::ParseFrom(TxdXmlParser& p) {
    SetRawValue(p.ReadStringUntil("?>"));
    return this;
}

TXmlNode* TxdStyleSheet::ParseFrom(TxdXmlParser& p) {
    SetValue(p.ReadStringUntil("?>"));
    return this;
}

TXmlNode* TxdAttribute::ParseFrom(TxdXmlParser& p) {
    // ParseAttributeList has moved back onto the first character of the name, so this is where the
    // name starts.
    FSourcePos = p.Position();
    std::string name = p.ReadStringUntilChar('=');
    // Blanks may stand before the equals sign; those after it are skipped by the value's own
    // ParseFrom.
    TrimBlanks(name);
    if (name == "xml:space")
        FDocument->HasXmlSpace = true;
    SetName(name);
    FValue->ParseFrom(p);
    if (FValue->QuoteChar == '"' || FValue->QuoteChar == '\'') {
        // The value ends at the closing quote, the byte before the cursor.
        const std::string& raw = *FValue->EscapedValueRef();
        // With a value of 5 bytes and the cursor at 20, the closing quote is at 19 and the value
        // starts at 20 - 1 - 5 = 14.
        p.CheckReferences(raw, p.Position() - 1 - int64_t(raw.size()));
        // Each blank of an attribute value is a space (line ends are line feeds by now).
        if (raw.find_first_of("\t\n") != std::string::npos)
            FValue->SetRawValue(BlanksAsSpaces(raw));
        // The value is fetched again because SetRawValue may just have changed it, and the count
        // should see the final form.
        FDocument->CountExpansion(*FValue->EscapedValueRef());
    }
    return this;
}

TXmlNode* TxdDeclaration::ParseFrom(TxdXmlParser& p) {
    const char c = ParseAttributeList(p);
    // Holds the character to report. If a question mark is followed by something other than ">",
    // that follower is named; otherwise it is the character that ended the attribute list.
    char bad = c;
    if (c == '?') {
        bad = p.NextChar();
        if (bad == '>')
            return this;
    }
    DebugMessage(dlWarn, XmlFormat("illegal end tag (\"%s\") at line %lld (streampos %lld)", ByteText(bad).c_str(),
                                   XmlFormatPos(p.LineNumber()), XmlFormatPos(p.Position())));
    return this;
}

// --- containers

char TxdContainerNode::ParseAttributeList(TxdXmlParser& p) {
    // Collects attributes until a character that can end a tag, and returns that character
    // consumed. For "/" and "?" the caller still has to read the ">" behind it. A return of 0
    // means the input ended, which has been reported here.
    while (true) {
        std::string blanks;
        const char c = p.SkipWhitespace(&blanks);
        NonDefaultBlanks(*this, p, blanks);
        // Unusual blanks become nodes among the attributes, so positions in FNodes are not
        // attribute numbers. A single space needs no node, since WriteAttributeList supplies it.
        if (!blanks.empty() && blanks != " " && KeepWhitespace()) {
            auto* w = new TxdWhiteSpace(FDocument);
            NodeAdd(w);
            w->SetRawValue(blanks);
        }
        // A zero byte alone does not prove the end, as the input may contain one; Eof decides.
        if (c == 0 && p.Eof()) {
            DebugMessage(dlFail, XmlFormat("stream terminated prematurely at pos %lld", XmlFormatPos(p.Position())));
            return 0;
        }
        if (c == '!' || c == '/' || c == '>' || c == '?')
            return c;
        // The character just read is the first one of the attribute name and has to be given back.
        p.MoveBack();
        auto* a = new TxdAttribute(FDocument);
        NodeAdd(a);
        // Announced before parsing, so a handler sees the attribute in its parent but without the
        // name and value from the source; DoNodeLoaded follows once both are read.
        FDocument->DoNodeNew(a);
        a->ParseFrom(p);
        FDocument->DoNodeLoaded(a);
    }
}

char TxdContainerNode::ParseQuotedTextList(TxdXmlParser& p) {
    // Quoted literals become quoted texts; every other token (a keyword, a
    // name, a content model) a bare text. Only ">" outside a literal ends it.
    while (true) {
        std::string blanks;
        // A content model with blanks falls into several tokens: "(b, c)" gives "(b," and "c)",
        // which WriteContent joins again with a space.
        const char c = p.SkipWhitespace(&blanks);
        NonDefaultBlanks(*this, p, blanks);
        if (c == 0 && p.Eof())
            return 0;
        if (c == '>')
            return c;
        auto* q = new TxdQuotedText(FDocument);
        NodeAdd(q);
        if (c == '"' || c == '\'') {
            q->QuoteChar = c;
            q->SetRawValue(p.ReadStringUntilChar(c));
        } else {
            // Zero marks a bare token, which TxdQuotedText::WriteTo writes without quotes.
            q->QuoteChar = 0;
            std::string token(1, c);
            while (true) {
                const char n = p.NextChar();
                // The token read so far is kept; the outer loop then meets the end of input and
                // returns 0.
                if (n == 0 && p.Eof())
                    break;
                // The delimiter goes back for the outer loop, which must see a ">" to finish or a
                // quote to start a literal, even when no blank stands before it.
                if (n == ' ' || n == '\t' || n == '\r' || n == '\n' || n == '>' || n == '"' || n == '\'') {
                    p.MoveBack();
                    break;
                }
                token.push_back(n);
            }
            q->SetRawValue(token);
        }
        // Unlike attributes, these nodes are announced with their value already set.
        FDocument->DoNodeNew(q);
        FDocument->DoNodeLoaded(q);
    }
}

// --- elements

TXmlNode* TxdElement::ParseFrom(TxdXmlParser& p) {
    // Must live until the method returns, because child elements are parsed inside the
    // ParseElementList call below.
    TDepthGuard depth(FDocument, p);
    p.MoveBuffers();
    // -1 means that no piece of text has been seen; NoteTextPiece relies on it to recognise the
    // first one.
    FValueIndex = -1;
    FSourcePos = p.Position();
    std::string name = p.ReadStringUntilBlankOrEnd();
    TrimBlanks(name);
    SetName(name);
    // Comes after SetName so that handlers can see the name. ParseElementList therefore leaves
    // this call out for elements.
    DoNodeNew();
    const char c = ParseAttributeList(p);
    FDocument->ApplyAttributeDeclarations(this);
    // Splits FNodes in two: attributes and kept blanks of the start tag lie below this index,
    // content from it on. Two attributes and no kept blanks give 2. It is taken after the
    // declarations are applied, so nodes added by that step would count as part of the tag.
    // AfterTextBreak and WriteTo depend on the split.
    FTagNodeCount = FNodes.Count();
    if (c == '>') {
        // May return an ancestor or null instead of this element; the caller's ParseElementList
        // compares the result with the node it started.
        TXmlNode* result = ParseElementList(p, ElementContentKinds);
        DoProgress(p.Position());
        return result;
    }
    char bad = c;
    if (c == '/') {
        bad = p.NextChar();
        if (bad == '>') {
            // Style 2 records the short form without an end tag, which WriteTo uses again while
            // the element has no content.
            SetClosingStyle(2);
            DoProgress(p.Position());
            return this;
        }
    }
    // For 0 the premature end was already reported by ParseAttributeList, so a second message is
    // avoided.
    if (c != 0)
        DebugMessage(dlWarn, XmlFormat("illegal end tag (\"%s\") at line %lld (streampos %lld)", ByteText(bad).c_str(),
                                       XmlFormatPos(p.LineNumber()), XmlFormatPos(p.Position())));
    return this;
}

// Reads the text before the next tag and consumes the "<" as well. ParseElementList counts on that
// and steps back one character to look at it.
void TxdElement::ParseIntermediateText(TxdXmlParser& p) {
    const int64_t pos = p.Position();
    std::string text = p.ReadStringUntilChar('<');
    if (text.empty())
        return;
    // Blanks alone are layout, unless they stand between two pieces of one
    // text (after a comment, an instruction or a CDATA section); the edges of
    // the whole text are trimmed when it is read (GetValue).
    if (!FDocument->KeepWhitespace && IsBlankText(text) && !AfterTextBreak() && !KeepsBlanks())
        return;
    p.CheckReferences(text, pos);
    FDocument->CountExpansion(text);
    auto* n = new TxdCharData(FDocument);
    n->SetSourcePos(pos);
    // The text is moved away here, so the reference check and the expansion count have to come
    // first.
    n->SetRawValue(std::move(text));
    NoteTextPiece(NodeAdd(n));
    FDocument->DoNodeNew(n);
    FDocument->DoNodeLoaded(n);
}

bool TxdElement::AfterTextBreak() const {
    // Without content the last node would belong to the start tag and says nothing about text.
    if (FNodes.Count() <= FTagNodeCount)
        return false;
    // Only the directly preceding node counts. In a text "a", a comment, a space and a CDATA
    // section, the space follows the comment and is kept.
    const TxdNodeKind kind = FNodes[FNodes.Count() - 1]->GetKind();
    return kind == nkComment || kind == nkInstruction || kind == nkCData;
}

// Remembers where the first piece of text is and merely flags that more exist. Text "a", a CDATA
// section and text "c" in an element without attributes leave FValueIndex at 0 and FSplitText set.
void TxdContainerNode::NoteTextPiece(int index) {
    if (FValueIndex == -1)
        FValueIndex = index;
    else
        FSplitText = true;
}

// Parses content until this element's end and tells the caller which node was closed: this element
// for its own end tag, an ancestor when the end tag was matched further up, or null when parsing
// stopped on an abort, the end of input, an illegal tag or the "]" of a document type. TxdDocType
// ignores the result.
TXmlNode* TxdElement::ParseElementList(TxdXmlParser& p, uint32_t kinds) {
    TXmlNode* result = nullptr;
    while (!FDocument->AbortParsing) {
        if (!p.Eof())
            ParseIntermediateText(p);
        if (p.Eof()) {
            DebugMessage(dlFail, XmlFormat("stream terminated prematurely at pos %lld", XmlFormatPos(p.Position())));
            break;
        }
        // ParseIntermediateText has consumed the character that stopped it, so it is read once
        // more to tell a tag from a "]".
        p.MoveBack();
        const char c = p.NextChar();
        if (c == '<') {
            const TxdNodeKind kind = p.ReadOpenTag();
            if (!(kinds & Bit(kind))) {
                DebugMessage(dlWarn, XmlFormat("illegal tag (\"%s\") at pos %lld", NodeKindName(kind),
                                               XmlFormatPos(p.Position())));
                break;
            }
            if (kind == nkEndTag) {
                result = this;
                std::string endName = p.ReadStringUntilChar('>');
                TrimBlanks(endName);
                // Style 1 stands for a separate end tag, so an empty element written with two tags
                // keeps both on output.
                SetClosingStyle(1);
                const std::string& name = NameRef();
                if (name != endName) {
                    DebugMessage(
                        dlWarn,
                        XmlFormat("begin and end tag mismatch: \"%s\" and \"%s\" at line %lld (pos %lld)", name.c_str(),
                                  endName.c_str(), XmlFormatPos(p.LineNumber()), XmlFormatPos(p.Position())));
                    // Without the repair a wrong end tag still closes this element, since result
                    // is already set to it. With the repair the element climbs until its parent
                    // bears the name in the end tag. For r holding x, x holding a, a holding b,
                    // and the end tag of r met in b, b moves from a to x and then to r.
                    if (FDocument->RepairEndTagMismatch) {
                        int step = 0;
                        while (FParent) {
                            const std::string parentName = FParent->GetName();
                            if (parentName.empty())
                                break;
                            if (parentName == endName) {
                                DebugMessage(
                                    dlHint,
                                    XmlFormat("parent%d = \"%s\", this endtag = \"%s\": maybe \"%s\" should be closed",
                                              step, parentName.c_str(), endName.c_str(), name.c_str()));
                                // The parent is the element the end tag meant, so this element
                                // stays where it is and both end here.
                                break;
                            }
                            TXmlNode* grand = FParent->Parent();
                            if (!grand)
                                break;
                            DebugMessage(dlInfo,
                                         XmlFormat("moving node \"%s\" from parent \"%s\" to grandparent \"%s\"",
                                                   name.c_str(), parentName.c_str(), grand->GetName().c_str()));
                            TXmlNode* parent = FParent;
                            parent->NodeExtract(this);
                            grand->NodeAdd(this);
                            ++step;
                        }
                        // The parent found is handed up. Each caller in between sees a node other
                        // than its own child, stops and passes it on, until the element itself
                        // returns it and its parent continues normally.
                        result = FParent ? FParent : this;
                    }
                } else {
                    FNodes.Pack();
                }
                break;
            }
            TXmlNode* node = CreateNodeOfKind(kind, FDocument);
            if (!node) {
                DebugMessage(dlWarn, XmlFormat("illegal tag (\"%s\") at pos %lld", NodeKindName(kind),
                                               XmlFormatPos(p.Position())));
                break;
            }
            const int index = NodeAdd(node);
            // An element announces itself as soon as its name is known, so doing it here too would
            // raise the event twice.
            if (kind != nkElement)
                FDocument->DoNodeNew(node);
            TXmlNode* back = node->ParseFrom(p);
            // A node that finished at its own level returns itself. Anything else means that this
            // list has to end too, and DoNodeLoaded is not called for the child.
            if (back != node) {
                if (back || !p.Eof())  // at the end the premature end was reported
                    DebugMessage(
                        dlWarn,
                        XmlFormat("level mismatch between subnode \"%s\" and endnode \"%s\" at line %lld (pos %lld)",
                                  node->GetName().c_str(), back ? back->GetName().c_str() : "nil",
                                  XmlFormatPos(p.LineNumber()), XmlFormatPos(p.Position())));
                result = back;
                break;
            }
            // A CDATA section is part of the element's text, so it is counted together with the
            // character data.
            if (kind == nkCData)
                NoteTextPiece(index);
            FDocument->DoNodeLoaded(node);
        } else if (c == ']' && GetKind() == nkDocType) {
            break;
        }
    }
    return result;
}

// --- document type and declarations

TXmlNode* TxdDocType::ParseFrom(TxdXmlParser& p) {
    p.SkipWhitespace();
    p.MoveBack();
    std::string name = p.ReadStringUntilBlankOrEnd();
    TrimBlanks(name);
    SetName(name);
    char c = p.SkipWhitespace();
    // A document type without an external identifier goes straight to ">" or "[", and then there
    // are no literals to read.
    if (c != '>' && c != '[' && !(c == 0 && p.Eof())) {
        p.MoveBack();
        if (p.CheckString("system")) {
            // Stored in upper case because WriteTo compares with exactly these words to decide
            // which literals to write.
            FExternalId->SetRawValue("SYSTEM");
            FSystemLiteral->ParseFrom(p);
        } else if (p.CheckString("public")) {
            FExternalId->SetRawValue("PUBLIC");
            // The public form has two literals, and the public one comes first in the source.
            FPublicLiteral->ParseFrom(p);
            FSystemLiteral->ParseFrom(p);
        } else {
            DebugMessage(dlWarn, XmlFormat("illegal tag (\"%s\") at pos %lld", ByteText(p.NextChar()).c_str(),
                                           XmlFormatPos(p.Position())));
            return this;
        }
        c = p.SkipWhitespace();
    }
    if (c == '[') {
        ParseElementList(p, DocTypeKinds);
        // The list has consumed the "]", so the next non-blank character should be the closing
        // ">".
        c = p.SkipWhitespace();
    }
    if (c != '>')
        DebugMessage(dlWarn,
                     XmlFormat("illegal tag (\"%s\") at pos %lld", ByteText(c).c_str(), XmlFormatPos(p.Position())));
    return this;
}

// Keeps the contract of the element version: it returns with the "<" or "]" consumed, or at the
// end of input. No text node is created here.
void TxdDocType::ParseIntermediateText(TxdXmlParser& p) {
    while (true) {
        std::string blanks;
        const char c = p.SkipWhitespace(&blanks);
        NonDefaultBlanks(*this, p, blanks);
        if (c == '<' || c == ']' || (c == 0 && p.Eof()))
            return;
        // Parameter-entity references and other text between declarations leave no node.
        while (true) {
            const char n = p.NextChar();
            if (n == 0 && p.Eof())
                return;
            // The character is given back so that the outer loop can judge it, as a declaration
            // may follow a reference without a blank between them.
            if (n == '<' || n == ']' || n == ' ' || n == '\t' || n == '\r' || n == '\n') {
                p.MoveBack();
                break;
            }
        }
    }
}

TXmlNode* TxdDtdElement::ParseFrom(TxdXmlParser& p) {
    p.SkipWhitespace();
    p.MoveBack();
    std::string name = p.ReadStringUntilBlankOrEnd();
    TrimBlanks(name);
    SetName(name);
    const char c = ParseQuotedTextList(p);
    // ParseQuotedTextList returns either ">" or 0, so this warning means that the input ended
    // inside the declaration, and it shows "#0".
    if (c != '>')
        DebugMessage(dlWarn, XmlFormat("illegal end tag (\"%s\") at line %lld (streampos %lld)", ByteText(c).c_str(),
                                       XmlFormatPos(p.LineNumber()), XmlFormatPos(p.Position())));
    return this;
}

// --- writing

void TxdCharData::WriteTo(TxdStream& s) const { WriteText(s, GetRawValue()); }

// Writes the quote character found when parsing, so a value in apostrophes that contains a double
// quote remains well formed.
void TxdQuotedText::WriteTo(TxdStream& s) const {
    const std::string q = QuoteChar ? std::string(1, QuoteChar) : std::string();
    WriteText(s, q + GetRawValue() + q);
    FDocument->DoProgress(s.GetPosition());
}

// The value brings its own quotes. Blanks around the equals sign were dropped when parsing and do
// not return.
void TxdAttribute::WriteTo(TxdStream& s) const {
    WriteText(s, GetName() + "=");
    FValue->WriteTo(s);
}

void TxdComment::WriteTo(TxdStream& s) const {
    WriteText(s, "<!--" + GetRawValue() + "-->");
    FDocument->DoProgress(s.GetPosition());
}

void TxdCData::WriteTo(TxdStream& s) const {
    WriteText(s, "<![CDATA[" + GetRawValue() + "]]>");
    FDocument->DoProgress(s.GetPosition());
}

void TxdInstruction::WriteTo(TxdStream& s) const {
    WriteText(s, GetIndent() + "<?" + GetValue() + "?>" + GetLayoutLineBreak());
    FDocument->DoProgress(s.GetPosition());
}

void TxdStyleSheet::WriteTo(TxdStream& s) const {
    // No blank is written between the target and the value, so the value has to begin with its
    // own.
    WriteText(s, GetIndent() + "<?xml-stylesheet" + GetValue() + "?>" + GetLayoutLineBreak());
    FDocument->DoProgress(s.GetPosition());
}

void TxdDeclaration::WriteTo(TxdStream& s) const {
    WriteText(s, GetIndent() + "<?xml");
    // A declaration has no content part, so its whole node list belongs to the tag.
    WriteAttributeList(s, FNodes.Count());
    WriteText(s, "?>" + GetLayoutLineBreak());
    FDocument->DoProgress(s.GetPosition());
}

// Writes the nodes of a tag and adds a space before an attribute only if no text node came just
// before, since kept blanks already separate the two. The second loop condition guards against a
// count larger than the present list, for instance after nodes were removed.
void TxdContainerNode::WriteAttributeList(TxdStream& s, int count) const {
    bool afterText = false;
    for (int i = 0; i < count && i < FNodes.Count(); ++i) {
        const TXmlNode* n = FNodes[i];
        const bool text = dynamic_cast<const TxdCharData*>(n) != nullptr;
        if (n->GetKind() == nkAttribute && !afterText)
            WriteText(s, " ");
        n->WriteTo(s);
        afterText = text;
    }
}

void TxdElement::WriteTo(TxdStream& s) const {
    // Layout is added inside the element only in connection with child containers, so an element
    // holding nothing but text gets no indents or line breaks within it.
    const bool containers = HasChildContainers();
    WriteText(s, GetIndent() + "<" + GetName());
    WriteAttributeList(s, FTagNodeCount);
    // Both conditions matter: an element read in the short form gets a full end tag as soon as
    // content has been added.
    if (FNodes.Count() <= FTagNodeCount && GetClosingStyle() == 2) {
        WriteText(s, FDocument->EmptyElementClose + GetLayoutLineBreak());
    } else {
        WriteText(s, ">");
        for (int i = FTagNodeCount; i < FNodes.Count(); ++i) {
            const TXmlNode* n = FNodes[i];
            const bool text = dynamic_cast<const TxdCharData*>(n) != nullptr;
            // The line break after the start tag is left out before text, because it would become
            // part of that text when read again.
            if (i == FTagNodeCount && !text)
                WriteText(s, GetLayoutLineBreak());
            else if (i > FTagNodeCount && text && containers)
                WriteText(s, n->GetIndent());
            if (text || dynamic_cast<const TxdElement*>(n))
                n->WriteTo(s);
            if (text && containers)
                WriteText(s, GetLayoutLineBreak());
        }
        // Puts the end tag at the element's own indent; after plain text it must follow directly.
        if (containers)
            WriteText(s, GetIndent());
        WriteText(s, "</" + GetName() + ">" + GetLayoutLineBreak());
    }
    FDocument->DoProgress(s.GetPosition());
}

void TxdDocType::WriteTo(TxdStream& s) const {
    std::string head = GetIndent() + "<!DOCTYPE " + GetName();
    const std::string id = FExternalId->GetRawValue();
    WriteText(s, head);
    // With any other value, including none, no external identifier is written.
    if (id == "SYSTEM") {
        WriteText(s, " SYSTEM ");
        FSystemLiteral->WriteTo(s);
    } else if (id == "PUBLIC") {
        WriteText(s, " PUBLIC ");
        FPublicLiteral->WriteTo(s);
        WriteText(s, " ");
        FSystemLiteral->WriteTo(s);
    }
    WriteText(s, " ");
    // The brackets depend on the nodes present, so a document type read with empty brackets is
    // written without them.
    if (FNodes.Count() > 0) {
        WriteText(s, "[ " + GetLayoutLineBreak());
        for (int i = 0; i < FNodes.Count(); ++i)
            FNodes[i]->WriteTo(s);
        WriteText(s, "]");
    }
    WriteText(s, ">" + GetLayoutLineBreak());
    FDocument->DoProgress(s.GetPosition());
}

// Keyword supplies the word after "<!", so this frame does not fix the declaration type. The head
// ends with a blank, which is why WriteContent puts none before its first node.
void TxdDtdElement::WriteTo(TxdStream& s) const {
    std::string head = "<!";
    head += Keyword();
    head += ' ';
    head += GetName();
    head += ' ';
    WriteText(s, head);
    WriteContent(s);
    WriteText(s, ">" + GetLayoutLineBreak());
    FDocument->DoProgress(s.GetPosition());
}

// Only quoted-text nodes get a separating space, and never the first node. Tokens "(b," and "c)"
// come out as "(b, c)"; wider blanks in the source shrink to one.
void TxdDtdElement::WriteContent(TxdStream& s) const {
    bool first = true;
    for (int i = 0; i < FNodes.Count(); ++i) {
        const auto* q = dynamic_cast<const TxdQuotedText*>(FNodes[i]);
        if (q && !first)
            WriteText(s, " ");  // the tokens were separated by blanks in the source
        FNodes[i]->WriteTo(s);
        first = false;
    }
}
