#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// The encodings a document is read or saved in, numbered as stored.
enum TxdEncoding {
    xeAnsi = 0,
    xeUtf8 = 1,
    xeUnicodeFFFE = 2,  // UTF-16 big-endian
    xeUtf16 = 3,        // UTF-16 little-endian
    xeUtf32BE = 4,
    xeUtf32 = 5,
    xeUcs4_2143 = 6,
    xeUcs4_3412 = 7,
    xeEbcdic = 8,
};

// "ansi", "utf-8", "unicodeFFFE", "utf-16", "utf-32BE", "utf-32", "ucs4_2143", "ucs4_3412", "ebcdic".
const char* EncodingName(TxdEncoding encoding);
inline bool IsSupportedEncoding(TxdEncoding e) { return e >= xeAnsi && e <= xeUtf16; }

// The byte-order mark (or encoding pattern) a document was read or saved with.
struct TxdBomInfo {
    uint8_t Bom[4] = {0, 0, 0, 0};
    int Len = 0;
    TxdEncoding Encoding = xeUtf8;
    bool HasBom = false;
};

// One row of the detection table: the leading bytes and whether they are a
// mark to skip. Rows are tried in order; false when none matches.
bool DetectEncoding(const uint8_t* data, int64_t size, TxdBomInfo& info);

// The Windows code page of an encoding name (names without regard to case,
// first match wins); def when the name is not in the table.
int CodePageFromEncodingName(std::string_view name, int def);
// utf-16 for 1200, unicodeFFFE for 1201, utf-8 for 65001, ansi for others.
TxdEncoding EncodingFromName(std::string_view name);
// The iconv name for a code page; empty when none is known.
std::string IconvNameForCodePage(int codePage);

// A stateful conversion from a code page to UTF-8 through iconv, fed in
// chunks: a multibyte character cut at a chunk edge is completed by the next.
class TxdCodePageDecoder {
public:
    // Raises "unsupported encoding (<name>)" when iconv cannot convert it.
    TxdCodePageDecoder(int codePage, const std::string& encodingName);
    ~TxdCodePageDecoder();
    TxdCodePageDecoder(const TxdCodePageDecoder&) = delete;
    TxdCodePageDecoder& operator=(const TxdCodePageDecoder&) = delete;

    // Appends the UTF-8 form of the bytes to out; a sequence that cannot be
    // converted becomes U+FFFD and counts in InvalidCount. With last set, an
    // incomplete sequence at the end also becomes U+FFFD.
    void AnsiToUtf8String(const char* data, size_t size, bool last, std::string& out);
    void Reset();
    int64_t InvalidCount() const { return FInvalid; }

private:
    void* FHandle;
    std::string FPending;
    int64_t FInvalid = 0;
};

// UTF-8 to an 8-bit code page through iconv, one character at a time;
// characters the code page lacks become "?" and set defaultUsed.
std::string Utf8ToAnsiString(const std::string& text, int codePage, bool* defaultUsed);
