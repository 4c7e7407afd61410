#include "common/src/xml/UXmlParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "common/src/xml/UxdStreams.h"
#include "platform/UMemoryPages.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text that was read once the parser may drop, in large steps only.
constexpr size_t DiscardStep = 64 * 1024;
// Bytes kept before the read position so that MoveBack always works.
constexpr size_t BackSlack = 16;
// A long text is taken out of the buffer in pieces of at least this size
// while its end is looked for.
constexpr size_t PieceSize = size_t(1) << 20;

}  // namespace

TxdXmlParser::TxdXmlParser(TXmlDocument* document, TxdStream* source, int chunkSize)
    : TxdDebugPersistent(document), FDocument(document), FSource(source), FChunkSize(std::max(chunkSize, 16)) {}

TxdXmlParser::~TxdXmlParser() = default;

int64_t TxdXmlParser::InvalidBytes() const {
    return FInvalidUtf16 + FInvalidUtf8 + (FDecoder ? FDecoder->InvalidCount() : 0);
}

// Copies UTF-8 text, each byte that is not part of a well-formed sequence
// (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short)
// replaced by U+FFFD and counted. A sequence cut at the chunk edge waits for
// the next chunk. Well-formed runs are copied whole.
void TxdXmlParser::CheckUtf8(const char* data, size_t size, bool last, std::string& out) {
    // Bytes the source checked as it read them are copied whole; a sequence
    // cut at the chunk's end is left to the check below.
    if (FUtf8Carry.empty() && size > 0 && data == FLastRaw.data() && FLastRawAt >= 0 &&
        FSource->CheckedUtf8(FLastRawAt, int64_t(size))) {
        size_t whole = size;
        for (size_t back = 1; back <= std::min<size_t>(4, size); ++back) {
            const auto c = static_cast<unsigned char>(data[size - back]);
            if ((c & 0xC0) == 0x80)
                continue;
            const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (length > back)
                whole = size - back;
            break;
        }
        out.append(data, whole);
        FUtf8Fed += int64_t(whole);
        if (whole < size)
            CheckUtf8(data + whole, size - whole, last, out);
        return;
    }
    const size_t carried = FUtf8Carry.size();
    const int64_t base = FUtf8Fed - int64_t(carried);
    FUtf8Fed += int64_t(size);
    std::string joined;
    std::string_view in(size ? data : "", size);
    if (carried) {
        joined.swap(FUtf8Carry);
        joined.append(in);
        in = joined;
    }
    out.reserve(in.size());
    const size_t n = in.size();
    const QByteArrayView bytes(in.data(), qsizetype(n));
    size_t i = 0;
    size_t run = 0;  // the first byte not yet copied
    auto flush = [&](size_t to) {
        if (to > run)
            out.append(in.data() + run, to - run);
        run = to;
    };
    auto invalid = [&](size_t at) {
        flush(at);
        out += "\xEF\xBF\xBD";
        run = at + 1;
        if (FFirstInvalidUtf8 < 0)
            FFirstInvalidUtf8 = base + int64_t(at);
        ++FInvalidUtf8;
    };
    while (i < n) {
        bool cutShort = false;
        const qsizetype bad = FirstInvalidUtf8(bytes, qsizetype(i), cutShort);
        if (bad < 0)
            break;
        if (cutShort && !last) {
            flush(size_t(bad));
            FUtf8Carry.assign(in.substr(size_t(bad)));
            run = n;
            break;
        }
        invalid(size_t(bad));
        i = size_t(bad) + 1;
    }
    flush(n);
}

std::string TxdXmlParser::ReadRaw() {
    // No more than the source holds (and one byte to find its end): a small
    // file takes no whole chunk.
    int64_t want = FChunkSize;
    if (const int64_t left = FSource->Size() - FSource->GetPosition(); left >= 0 && left < want)
        want = left + 1;
    std::string raw(size_t(want), '\0');
    int64_t got = 0;
    while (got < want) {
        const int64_t n = FSource->Read(raw.data() + got, want - got);
        if (n <= 0)
            break;
        got += n;
    }
    raw.resize(size_t(got));
    if (FDocument->OnRead && got > 0)
        FDocument->OnRead(raw.data(), got);
    return raw;
}

bool TxdXmlParser::ReadNextChunk() {
    if (FSourceEnded)
        return false;
    const int64_t at = FSource->GetPosition();
    std::string raw = ReadRaw();
    const int64_t got = int64_t(raw.size());
    if (got == 0) {
        FSourceEnded = true;
        EncodeChunk(nullptr, 0, true);
        return false;
    }
    FConvertedFrom = FBuf.size();
    FLastRaw = std::move(raw);
    FLastRawAt = at;
    EncodeChunk(FLastRaw.data(), FLastRaw.size(), false);
    return true;
}

bool TxdXmlParser::MakeDataAvailable(size_t need) {
    while (FBuf.size() - FCur < need && !FSourceEnded)
        ReadNextChunk();
    return FBuf.size() - FCur >= need;
}

void TxdXmlParser::ReadBOM() {
    std::string raw = ReadRaw();
    const int64_t got = int64_t(raw.size());
    if (got == 0) {
        FSourceEnded = true;
        return;
    }
    TxdBomInfo info;
    if (!DetectEncoding(reinterpret_cast<const uint8_t*>(raw.data()), got, info)) {
        // A file without mark or declaration is UTF-8.
        DebugMessage(dlWarn, UnknownEncodingText);
        info.Encoding = xeUtf8;
    } else if (!IsSupportedEncoding(info.Encoding)) {
        DebugMessage(dlFail, XmlFormat("unsupported encoding (%s)", EncodingName(info.Encoding)));
        FBomInfo = info;
        FEncoding = info.Encoding;
        FSourceEnded = true;
        return;
    }
    FBomInfo = info;
    FEncoding = info.Encoding;
    // A file that starts "<?xm" is read as UTF-8, checked, until its
    // declaration names another encoding (then read again in that one).
    if (FEncoding == xeAnsi && !info.HasBom)
        FEncoding = xeUtf8;
    if (info.HasBom) {
        raw.erase(0, size_t(info.Len));
        FUtf8Fed = info.Len;
        DebugMessage(dlInfo, XmlFormat("BOM with encoding %s", EncodingName(info.Encoding)));
        FEncodingFixed = true;
    }
    if (FEncoding == xeUtf16 || FEncoding == xeUnicodeFFFE)
        FEncodingFixed = true;
    FConvertedFrom = FBuf.size();
    FLastRaw = std::move(raw);
    FLastRawAt = -1;  // without its mark
    EncodeChunk(FLastRaw.data(), FLastRaw.size(), false);
}

void TxdXmlParser::ApplyDeclaredEncoding(const std::string& name) {
    if (FDeclarationSeen)
        return;
    FDeclarationSeen = true;
    if (FEncodingFixed)
        return;
    if (name.empty()) {
        FEncoding = xeUtf8;
        return;
    }
    const int cp = CodePageFromEncodingName(name, -1);
    // A name of no known code page goes to SetCodePage as an ANSI code page.
    const TxdEncoding encoding = cp < 0 ? xeAnsi : EncodingFromName(name);
    if (encoding == xeUtf16 || encoding == xeUnicodeFFFE || cp == 12000 || cp == 12001)
        return;  // the bytes are not in a 16- or 32-bit form: they decide
    if (encoding == xeUtf8) {
        FEncoding = xeUtf8;
        FCodePage = cp;
        return;
    }
    SetCodePage(cp, name);
    DebugMessage(dlInfo, XmlFormat("declaration with encoding \"%s\" and codepage %d", name.c_str(), FCodePage));
}

void TxdXmlParser::SetCodePage(int codePage, const std::string& encodingName) {
    FDecoder = std::make_unique<TxdCodePageDecoder>(codePage, encodingName);
    FEncoding = xeAnsi;
    // What was checked as UTF-8 is decoded again in the declared encoding.
    FUtf8Carry.clear();
    FInvalidUtf8 = 0;
    FFirstInvalidUtf8 = -1;
    FCodePage = codePage > 0 ? codePage : 0;
    // The chunk read last is converted again; the text read so far in it is
    // the ASCII declaration, the same in either encoding.
    FBuf.resize(FConvertedFrom);
    FPendingCr = false;
    EncodeChunk(FLastRaw.data(), FLastRaw.size(), FSourceEnded);
    FCur = std::min(FCur, FBuf.size());
}

void TxdXmlParser::ParseStream() {
    TXmlDocument* doc = FDocument;
    doc->AbortParsing = false;
    ReadBOM();
    while (!doc->AbortParsing && !Eof()) {
        const int64_t pos = Position();
        std::string text = ReadStringUntilChar('<');
        if (!doc->KeepWhitespace)
            TrimBlanks(text);
        if (!text.empty()) {
            auto* n = new TxdCharData(doc);
            doc->RootNodeList().Add(n);
            n->SetSourcePos(pos);
            n->SetValue(text);
            doc->DoNodeNew(n);
            doc->DoNodeLoaded(n);
        }
        if (Eof())
            break;
        MoveBack();
        NextChar();
        const TxdNodeKind kind = ReadOpenTag();
        if (kind == nkError) {
            DebugMessage(dlWarn,
                         XmlFormat("illegal tag (\"%s\") at pos %lld", NodeKindName(kind), XmlFormatPos(Position())));
            break;
        }
        if (kind == nkUnknown || kind == nkEndTag) {
            DebugMessage(dlWarn, XmlFormat("unsupported tag (\"%s\") at pos %lld", NodeKindName(kind),
                                           XmlFormatPos(Position())));
            break;
        }
        const bool beforeRoot = doc->Root() == nullptr;
        // The document type is complete: its declarations apply to what follows.
        if (kind == nkElement && beforeRoot)
            doc->CollectEntities();
        TXmlNode* node = CreateNodeOfKind(kind, doc);
        doc->RootNodeList().Add(node);
        if (kind != nkElement)
            doc->DoNodeNew(node);
        node->ParseFrom(*this);
        doc->DoNodeLoaded(node);
        if (kind == nkDeclaration && beforeRoot)
            ApplyDeclaredEncoding(static_cast<TxdDeclaration*>(node)->GetEncoding());
        if (kind == nkComment && doc->DropCommentsOnParse) {
            DebugMessage(dlInfo, "option DropCommentsOnParse is true, deleting comment");
            doc->RootNodeList().Delete(doc->RootNodeList().IndexOf(node));
        }
    }
}

void TxdXmlParser::Utf8EncodeUnits(const char* data, size_t size, bool last, std::string& out) {
    std::string in = FRawCarry;
    FRawCarry.clear();
    if (size)
        in.append(data, size);
    const bool big = FEncoding == xeUnicodeFFFE;
    out.reserve(in.size() * 3 / 2);
    size_t i = 0;
    auto unitAt = [&](size_t k) -> uint32_t {
        const auto a = static_cast<unsigned char>(in[k]);
        const auto b = static_cast<unsigned char>(in[k + 1]);
        return big ? (uint32_t(a) << 8 | b) : (uint32_t(b) << 8 | a);
    };
    while (i + 1 < in.size()) {
        const uint32_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 < in.size()) {
                const uint32_t lo = unitAt(i + 2);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 4;
                    continue;
                }
            } else if (!last) {
                break;  // the low half comes with the next chunk
            }
            out += "\xEF\xBF\xBD";
            ++FInvalidUtf16;
            i += 2;
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            out += "\xEF\xBF\xBD";
            ++FInvalidUtf16;
        } else {
            AppendUtf8(out, u);
        }
        i += 2;
    }
    if (i < in.size()) {
        if (last) {
            out += "\xEF\xBF\xBD";
            ++FInvalidUtf16;
        } else {
            FRawCarry = in.substr(i);
        }
    }
}

void TxdXmlParser::EncodeChunk(const char* data, size_t size, bool last) {
    std::string out;
    if (FDecoder) {
        FDecoder->AnsiToUtf8String(data, size, last, out);
    } else if (FEncoding == xeUtf16 || FEncoding == xeUnicodeFFFE) {
        Utf8EncodeUnits(data, size, last, out);
    } else if (FEncoding == xeUtf8) {
        CheckUtf8(data, size, last, out);
    } else if (IsSupportedEncoding(FEncoding)) {
        if (size)
            out.append(data, size);
    }
    NormaliseLineEnds(out, last);
    FBuf += out;
}

void TxdXmlParser::NormaliseLineEnds(std::string& text, bool last) {
    if (FPendingCr) {
        text.insert(text.begin(), '\r');
        FPendingCr = false;
    }
    if (text.find('\r') != std::string::npos) {
        // A CR at the end may start a CR LF of the next chunk.
        const bool pending = !last && text.back() == '\r';
        if (pending)
            text.pop_back();
        size_t w = 0;
        for (size_t r = 0; r < text.size(); ++r) {
            if (text[r] != '\r')
                text[w++] = text[r];
            else if (r + 1 >= text.size() || text[r + 1] != '\n')
                text[w++] = '\n';
        }
        text.resize(w);
        FPendingCr = pending;
    }
}

bool TxdXmlParser::Eof() { return FCur >= FBuf.size() && !MakeDataAvailable(); }

char TxdXmlParser::NextChar() {
    char c;
    return IncrementPosition(c) ? c : 0;
}

void TxdXmlParser::MoveBack() {
    if (FLastAtEnd) {  // the read that found the end took nothing
        FLastAtEnd = false;
        return;
    }
    if (FCur == 0)
        throw Exception(QStringLiteral("XML parser cannot step back at pos ") + QString::number(Position()));
    --FCur;
}

bool TxdXmlParser::CheckString(const char* text) {
    FLastAtEnd = false;
    const size_t n = std::strlen(text);
    if (!MakeDataAvailable(n))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerCaseAscii(FBuf[FCur + i]) != LowerCaseAscii(text[i]))
            return false;
    FCur += n;
    return true;
}

std::string TxdXmlParser::ReadStringUntilChar(char c) {
    FLastAtEnd = false;
    size_t start = FCur;
    size_t scan = FCur;
    TxdTextPieces pieces;
    while (true) {
        if (scan < FBuf.size()) {
            const void* hit = std::memchr(FBuf.data() + scan, c, FBuf.size() - scan);
            if (hit) {
                const size_t pos = size_t(static_cast<const char*>(hit) - FBuf.data());
                FCur = pos + 1;
                return JoinPieces(pieces, start, pos);
            }
            scan = FBuf.size();
        }
        if (FSourceEnded)
            break;
        TakePiece(pieces, start, scan);
        ReadNextChunk();
    }
    FCur = FBuf.size();
    return JoinPieces(pieces, start, FBuf.size());
}

std::string TxdXmlParser::ReadStringUntil(const char* terminator) {
    FLastAtEnd = false;
    const size_t n = std::strlen(terminator);
    size_t start = FCur;
    size_t scan = FCur;
    TxdTextPieces pieces;
    while (true) {
        const size_t pos = FBuf.find(terminator, scan, n);
        if (pos != std::string::npos) {
            FCur = pos + n;
            return JoinPieces(pieces, start, pos);
        }
        scan = FBuf.size() >= n ? std::max(start, FBuf.size() - n + 1) : start;
        if (FSourceEnded)
            break;
        TakePiece(pieces, start, scan);
        ReadNextChunk();
    }
    FCur = FBuf.size();
    DebugMessage(dlWarn, XmlFormat("stream terminated prematurely at pos %lld", XmlFormatPos(Position())));
    return JoinPieces(pieces, start, FBuf.size());
}

std::string TxdXmlParser::ReadStringUntilBlankOrEnd() {
    FLastAtEnd = false;
    size_t start = FCur;
    size_t scan = FCur;
    TxdTextPieces pieces;
    while (true) {
        for (; scan < FBuf.size(); ++scan) {
            const char c = FBuf[scan];
            if (IsBlank(c) || c == '/' || c == '>' || c == '[') {
                FCur = scan;
                return JoinPieces(pieces, start, scan);
            }
        }
        if (FSourceEnded)
            break;
        TakePiece(pieces, start, scan);
        ReadNextChunk();
    }
    FCur = FBuf.size();
    DebugMessage(dlWarn, XmlFormat("stream terminated prematurely at pos %lld", XmlFormatPos(Position())));
    return JoinPieces(pieces, start, FBuf.size());
}

void TxdXmlParser::TakePiece(TxdTextPieces& pieces, size_t& start, size_t& scan) {
    // The chunk converted last stays: a declared encoding converts it again.
    const size_t limit = std::min(FConvertedFrom, scan);
    if (limit < start + PieceSize)
        return;
    pieces.Size += limit - start;
    pieces.Items.emplace_back(FBuf, start, limit - start);
    FCur = limit;
    DropBefore(limit);
    start = 0;
    scan -= limit;
}

std::string TxdXmlParser::JoinPieces(TxdTextPieces& pieces, size_t start, size_t end) {
    if (pieces.Items.empty())
        return CopyText(start, end - start);
    // Sized once; each piece is freed as soon as it is copied, its pages
    // given back first: the heap keeps what it frees.
    std::string text;
    text.reserve(pieces.Size + (end - start));
    for (std::string& piece : pieces.Items) {
        text += piece;
        MemoryPages::Discard(piece.data(), qsizetype(piece.size()));
        std::string().swap(piece);
    }
    text.append(FBuf, start, end - start);
    pieces.Items.clear();
    pieces.Size = 0;
    return text;
}

void TxdXmlParser::DropBefore(size_t limit) {
    FLines += std::count(FBuf.begin(), FBuf.begin() + std::ptrdiff_t(limit), '\n');
    if (const size_t lf = FBuf.rfind('\n', limit - 1); lf != std::string::npos)
        FLineStartPos = FBasePos + int64_t(lf) + 1;
    FBasePos += int64_t(limit);
    FBuf.erase(0, limit);
    // The room a long text needed goes back once it has been read.
    if (FBuf.capacity() > (size_t(16) << 20) && FBuf.capacity() > 4 * std::max(FBuf.size(), size_t(FChunkSize)))
        FBuf.shrink_to_fit();
    FCur -= limit;
    FConvertedFrom -= limit;
    FLineCachePos = 0;
    FLineCacheCount = 0;
}

char TxdXmlParser::SkipWhitespace(std::string* blanks) {
    char c;
    while (IncrementPosition(c)) {
        if (!IsBlank(c))
            return c;
        if (blanks)
            blanks->push_back(c);
    }
    return 0;
}

TxdNodeKind TxdXmlParser::ReadOpenTag() {
    const char c = NextChar();
    if (c == 0 && FLastAtEnd)
        return nkError;
    if (c == '!') {
        const char k = LowerCaseAscii(NextChar());
        switch (k) {
        case '-': return CheckString("-") ? nkComment : nkError;
        case '[': return CheckString("cdata[") ? nkCData : nkError;
        case 'a': return CheckString("ttlist") ? nkDtdAttList : nkError;
        case 'd': return CheckString("octype") ? nkDocType : nkError;
        case 'e':
            if (CheckString("lement"))
                return nkDtdElement;
            return CheckString("ntity") ? nkDtdEntity : nkError;
        case 'n': return CheckString("otation") ? nkDtdNotation : nkError;
        default:
            DebugMessage(dlFail, XmlFormat("illegal tag (\"%c\") at pos %lld", k ? k : '0', XmlFormatPos(Position())));
            return nkError;
        }
    }
    if (c == '/')
        return nkEndTag;
    if (c == '?') {
        if (!CheckString("xml"))
            return nkInstruction;
        if (CheckString("-stylesheet"))
            return nkStylesheet;
        // "<?xml" followed by a blank or "?" is the declaration; "<?xml-model" and
        // the like are instructions whose text starts with their target.
        if (MakeDataAvailable(1) && (IsBlank(FBuf[FCur]) || FBuf[FCur] == '?'))
            return nkDeclaration;
        if (!MakeDataAvailable(1))
            return nkDeclaration;
        FCur -= 3;
        return nkInstruction;
    }
    // An element name starts with a letter, "_", ":" or a non-ASCII
    // character; a "<" before anything else is a stray "<" in the text.
    const auto u = static_cast<unsigned char>(c);
    if (!((u | 0x20) >= 'a' && (u | 0x20) <= 'z') && u != '_' && u != ':' && u < 0x80) {
        DebugMessage(dlFail, XmlFormat("\"<\" not followed by a name at line %lld (pos %lld)",
                                       XmlFormatPos(LineNumber()), XmlFormatPos(Position() - 2)));
        return nkError;
    }
    MoveBack();
    return nkElement;
}

void TxdXmlParser::MoveBuffers() {
    const size_t limit = std::min(FConvertedFrom, FCur > BackSlack ? FCur - BackSlack : 0);
    if (limit >= DiscardStep)
        DropBefore(limit);
}

int64_t TxdXmlParser::LineNumber() const {
    if (FLineCachePos > FCur) {
        FLineCachePos = 0;
        FLineCacheCount = 0;
    }
    FLineCacheCount +=
        std::count(FBuf.begin() + std::ptrdiff_t(FLineCachePos), FBuf.begin() + std::ptrdiff_t(FCur), '\n');
    FLineCachePos = FCur;
    return FLines + FLineCacheCount + 1;
}

int64_t TxdXmlParser::ColumnNumber() const { return ColumnAtIndex(FCur); }

void TxdXmlParser::CheckReferences(std::string_view text, int64_t start) {
    if (text.find('&') == std::string_view::npos)
        return;
    const auto declared = [this](std::string_view name) { return FDocument->IsEntityDeclared(name); };
    std::string what;
    for (size_t at = FindBadReference(text, 0, declared, what); at != std::string_view::npos;
         at = FindBadReference(text, at + 1, declared, what)) {
        // The place from the buffer while it holds the text; a text so long
        // that its start was let go is placed from its own line breaks.
        const int64_t position = start + int64_t(at);
        int64_t line = LineNumber();
        int64_t column = 0;
        if (start >= FBasePos) {
            const size_t index = size_t(position - FBasePos);
            line -= std::count(FBuf.begin() + std::ptrdiff_t(index), FBuf.begin() + std::ptrdiff_t(FCur), '\n');
            column = ColumnAtIndex(index);
        } else {
            line -= std::count(text.begin() + std::ptrdiff_t(at), text.end(), '\n');
            if (const size_t lf = text.rfind('\n', at); lf != std::string_view::npos)
                column =
                    1 + int64_t(std::count_if(text.begin() + std::ptrdiff_t(lf + 1), text.begin() + std::ptrdiff_t(at),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        }
        std::string place = XmlFormat(" at line %lld", XmlFormatPos(line));
        if (column > 0)
            place += XmlFormat(", column %lld", XmlFormatPos(column));
        FDocument->FaultAt(this, what + place + XmlFormat(" (pos %lld)", XmlFormatPos(position)), line, column);
    }
}

int64_t TxdXmlParser::ColumnAtIndex(size_t index) const {
    const size_t cur = std::min(index, FBuf.size());
    size_t from = 0;
    int64_t column = 1;
    if (const size_t lf = cur == 0 ? std::string::npos : FBuf.rfind('\n', cur - 1); lf != std::string::npos)
        from = lf + 1;
    else
        column += FBasePos - FLineStartPos;  // the cut part of the line, counted in bytes
    for (size_t i = from; i < cur; ++i)
        if ((static_cast<unsigned char>(FBuf[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}
