#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/src/xml/UXmlEncodings.h"
#include "common/src/xml/UXmlNode.h"
#include "common/src/xml/UxdDebug.h"

class TXmlDocument;
class TxdStream;
class TxdCodePageDecoder;

// The part of a long text already taken out of the parser's buffer.
struct TxdTextPieces {
    std::vector<std::string> Items;
    size_t Size = 0;
};

// Reads a stream in chunks, detects its encoding, converts it to UTF-8 and
// offers the character-level operations with which nodes parse themselves.
// CR LF becomes LF as the text is converted.
class TxdXmlParser : public TxdDebugPersistent {
    QUORLANE_CLASS(TxdXmlParser)
public:
    // The warning for a file without byte-order mark or declaration, which is
    // then read as UTF-8: what XML prescribes, so no fault of the file.
    static constexpr const char* UnknownEncodingText = "unknown encoding";

    TxdXmlParser(TXmlDocument* document, TxdStream* source, int chunkSize);
    ~TxdXmlParser() override;

    TXmlDocument* Document() const { return FDocument; }
    // Parses the whole stream into the document's root list.
    void ParseStream();

    // The next byte, consumed; 0 at the end.
    char NextChar();
    // The step every read of one byte takes: refills the buffer when it is
    // read to its end; false (nothing consumed) at the end of the stream.
    bool IncrementPosition(char& c) {
        if (FCur >= FBuf.size() && !MakeDataAvailable()) {
            FLastAtEnd = true;
            return false;
        }
        FLastAtEnd = false;
        c = FBuf[FCur++];
        return true;
    }
    // A-Z folded to a-z; every other byte as it is.
    static char LowerCaseAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
    // The UTF-8 text of the buffer from start, length bytes long.
    std::string CopyText(size_t start, size_t length) const { return FBuf.substr(start, length); }
    // One byte back; raises at the start of the buffer.
    void MoveBack();
    // Compares the next bytes with the text folding A-Z; consumes them on a match.
    bool CheckString(const char* text);
    // The text up to the character, which is consumed; the rest at the end.
    std::string ReadStringUntilChar(char c);
    // The text up to a multi-byte terminator, which is consumed.
    std::string ReadStringUntil(const char* terminator);
    // The text up to a blank, tab, CR, LF, "/", ">" or "[" (not consumed).
    std::string ReadStringUntilBlankOrEnd();
    // Consumes blanks, tabs, CR and LF (into *blanks) and returns the next byte, consumed.
    char SkipWhitespace(std::string* blanks = nullptr);
    // The kind of the tag after "<".
    TxdNodeKind ReadOpenTag();
    // Reports each reference of a text read last (from the file position
    // start) that is not well-formed, naming its line and column.
    void CheckReferences(std::string_view text, int64_t start);
    // Lets the parser drop text that has been read.
    void MoveBuffers();
    int64_t LineNumber() const;
    // The character of the current line at the cursor, from 1.
    int64_t ColumnNumber() const;
    int64_t Position() const { return FBasePos + int64_t(FCur); }
    // True when everything has been read.
    bool Eof();

    TxdEncoding Encoding() const { return FEncoding; }
    // Whether the text read is UTF-8 as checked on the way in (a byte that
    // is not was read as U+FFFD), so every text taken from it is well formed.
    bool GivesCheckedUtf8() const { return FEncoding == xeUtf8 && !FDecoder; }
    int CodePage() const { return FCodePage; }
    const TxdBomInfo& BomInfo() const { return FBomInfo; }
    // Switches to the declared encoding unless a mark or a UTF-16 pattern
    // decided it; the text read last is converted again.
    void ApplyDeclaredEncoding(const std::string& name);
    // Reads the text as ansi in the code page from the chunk read last on,
    // which is converted again from its start.
    void SetCodePage(int codePage, const std::string& encodingName);
    // Bytes that could not be converted in the document's encoding; each
    // became U+FFFD.
    int64_t InvalidBytes() const;
    // The file offset of the first byte that is not UTF-8 in a UTF-8
    // document; -1 when there is none (or the document is in another encoding).
    int64_t FirstInvalidOffset() const { return FFirstInvalidUtf8; }

private:
    // The next chunk of raw bytes; empty at the end.
    std::string ReadRaw();
    bool ReadNextChunk();
    bool MakeDataAvailable(size_t need = 1);
    void ReadBOM();
    void EncodeChunk(const char* data, size_t size, bool last);
    // UTF-16 units of the raw bytes (big-endian for unicodeFFFE) as UTF-8; a
    // unit or a surrogate pair cut at the chunk edge waits for the next chunk.
    void Utf8EncodeUnits(const char* data, size_t size, bool last, std::string& out);
    // Removes each CR that directly precedes an LF, also across chunks.
    void NormaliseLineEnds(std::string& text, bool last);
    void CheckUtf8(const char* data, size_t size, bool last, std::string& out);
    // While a text is read: moves [start, scan) out into the pieces once it
    // is long, keeping the chunk converted last; start and scan follow.
    void TakePiece(TxdTextPieces& pieces, size_t& start, size_t& scan);
    // The text: the pieces, then [start, end) of the buffer.
    std::string JoinPieces(TxdTextPieces& pieces, size_t start, size_t end);
    // The column of the buffer index, from 1 (ColumnNumber at that index).
    int64_t ColumnAtIndex(size_t index) const;
    // Drops the buffer before limit, counting its lines.
    void DropBefore(size_t limit);

    TXmlDocument* FDocument;
    TxdStream* FSource;
    int FChunkSize;
    std::string FLastRaw;     // raw bytes of the chunk read last
    int64_t FLastRawAt = -1;  // its offset in the source; -1 when it is not the source's bytes
    std::string FRawCarry;    // a UTF-16 unit or surrogate cut at a chunk edge
    std::string FBuf;         // UTF-8 text
    size_t FCur = 0;
    size_t FConvertedFrom = 0;
    int64_t FBasePos = 0;
    int64_t FLines = 0;
    int64_t FLineStartPos = 0;  // where the line that MoveBuffers cut into starts
    bool FSourceEnded = false;
    bool FLastAtEnd = false;  // the last read found the end and took nothing
    mutable size_t FLineCachePos = 0;
    mutable int64_t FLineCacheCount = 0;
    bool FPendingCr = false;
    bool FEncodingFixed = false;  // a mark or a UTF-16 pattern decided the encoding
    bool FDeclarationSeen = false;
    TxdEncoding FEncoding = xeUtf8;
    int FCodePage = 0;
    TxdBomInfo FBomInfo;
    std::unique_ptr<TxdCodePageDecoder> FDecoder;
    int64_t FInvalidUtf16 = 0;
    int64_t FUtf8Fed = 0;    // file offset after the bytes checked so far
    std::string FUtf8Carry;  // a UTF-8 sequence cut at a chunk edge
    int64_t FInvalidUtf8 = 0;
    int64_t FFirstInvalidUtf8 = -1;
};
