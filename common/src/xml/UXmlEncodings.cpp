/*
 * Works out how a document's bytes are encoded and converts text to and from UTF-8 through iconv.
 * The first bytes are matched against a signature table, and an encoding name is looked up as a
 * Windows code page number. That number is turned into an iconv name, which both the chunked
 * decoder and the one-shot encoder use to open their conversions. The decoder carries state from
 * one call to the next, the iconv shift state and the bytes of a cut character, so chunks must
 * arrive in order, the final one must be flagged as last, and Reset must come before unrelated
 * input.
 */
#include "common/src/xml/UXmlEncodings.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "common/src/base/UException.h"

namespace {

struct TCodePageRow {
    const char* Name;
    int CodePage;
};

// Windows code page identifiers with their web names; the first match wins.
const TCodePageRow CodePages[] = {
    {"IBM037", 37},
    {"IBM437", 437},
    {"IBM500", 500},
    {"ASMO-708", 708},
    {"ASMO-449+", 709},
    {"BCON V4", 709},
    {"Arabic", 710},
    {"DOS-720", 720},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm850", 850},
    {"ibm852", 852},
    {"IBM855", 855},
    {"ibm857", 857},
    {"IBM00858", 858},
    {"IBM860", 860},
    {"ibm861", 861},
    {"DOS-862", 862},
    {"IBM863", 863},
    {"IBM864", 864},
    {"IBM865", 865},
    {"cp866", 866},
    {"ibm869", 869},
    {"IBM870", 870},
    {"windows-874", 874},
    {"cp875", 875},
    {"shift_jis", 932},
    {"gb2312", 936},
    {"ks_c_5601-1987", 949},
    {"big5", 950},
    {"IBM1026", 1026},
    {"IBM01047", 1047},
    {"IBM01140", 1140},
    {"IBM01141", 1141},
    {"IBM01142", 1142},
    {"IBM01143", 1143},
    {"IBM01144", 1144},
    {"IBM01145", 1145},
    {"IBM01146", 1146},
    {"IBM01147", 1147},
    {"IBM01148", 1148},
    {"IBM01149", 1149},
    {"utf-16", 1200},
    {"unicodeFFFE", 1201},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"Johab", 1361},
    {"macintosh", 10000},
    {"x-mac-japanese", 10001},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-korean", 10003},
    {"x-mac-arabic", 10004},
    {"x-mac-hebrew", 10005},
    {"x-mac-greek", 10006},
    {"x-mac-cyrillic", 10007},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-romanian", 10010},
    {"x-mac-ukrainian", 10017},
    {"x-mac-thai", 10021},
    {"x-mac-ce", 10029},
    {"x-mac-icelandic", 10079},
    {"x-mac-turkish", 10081},
    {"x-mac-croatian", 10082},
    {"utf-32", 12000},
    {"utf-32BE", 12001},
    {"x-Chinese_CNS", 20000},
    {"x-cp20001", 20001},
    {"x_Chinese-Eten", 20002},
    {"x-cp20003", 20003},
    {"x-cp20004", 20004},
    {"x-cp20005", 20005},
    {"x-IA5", 20105},
    {"x-IA5-German", 20106},
    {"x-IA5-Swedish", 20107},
    {"x-IA5-Norwegian", 20108},
    {"us-ascii", 20127},
    {"x-cp20261", 20261},
    {"x-cp20269", 20269},
    {"IBM273", 20273},
    {"IBM277", 20277},
    {"IBM278", 20278},
    {"IBM280", 20280},
    {"IBM284", 20284},
    {"IBM285", 20285},
    {"IBM290", 20290},
    {"IBM297", 20297},
    {"IBM420", 20420},
    {"IBM423", 20423},
    {"IBM424", 20424},
    {"x-EBCDIC-KoreanExtended", 20833},
    {"IBM-Thai", 20838},
    {"koi8-r", 20866},
    {"IBM871", 20871},
    {"IBM880", 20880},
    {"IBM905", 20905},
    {"IBM00924", 20924},
    {"EUC-JP", 20932},
    {"x-cp20936", 20936},
    {"x-cp20949", 20949},
    {"cp1025", 21025},
    {"koi8-u", 21866},
    {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"x-Europa", 29001},
    {"iso-8859-8-i", 38598},
    {"iso-2022-jp", 50220},
    {"csISO2022JP", 50221},
    {"iso-2022-jp", 50222},
    {"iso-2022-kr", 50225},
    {"x-cp50227", 50227},
    {"euc-jp", 51932},
    {"EUC-CN", 51936},
    {"euc-kr", 51949},
    {"hz-gb-2312", 52936},
    {"GB18030", 54936},
    {"x-iscii-de", 57002},
    {"x-iscii-be", 57003},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-iscii-as", 57006},
    {"x-iscii-or", 57007},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-gu", 57010},
    {"x-iscii-pa", 57011},
    {"utf-7", 65000},
    {"utf-8", 65001},
};

// One signature of the first bytes of a document. Only the first Count bytes are compared, so the
// zeros that pad a shorter row don't take part. IsBom tells a mark to be skipped from bytes that
// already belong to the text.
struct TDetectRow {
    uint8_t Bytes[4];
    int Count;
    TxdEncoding Encoding;
    bool IsBom;
};

// The order matters because the first match wins. FF FE 00 00 must stand before FF FE, and FE FF
// 00 00 before FE FF, or the two-byte row would claim the four-byte mark.
const TDetectRow DetectRows[] = {
    {{0x3C, 0x3F, 0x78, 0x6D}, 4, xeAnsi, false},        {{0xEF, 0xBB, 0xBF, 0}, 3, xeUtf8, true},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, xeUtf32BE, true},      {{0xFF, 0xFE, 0x00, 0x00}, 4, xeUtf32, true},
    {{0x00, 0x00, 0xFF, 0xFE}, 4, xeUcs4_2143, true},    {{0xFE, 0xFF, 0x00, 0x00}, 4, xeUcs4_3412, true},
    {{0xFE, 0xFF, 0, 0}, 2, xeUnicodeFFFE, true},        {{0xFF, 0xFE, 0, 0}, 2, xeUtf16, true},
    {{0x00, 0x00, 0x00, 0x3C}, 4, xeUtf32BE, false},     {{0x3C, 0x00, 0x00, 0x00}, 4, xeUtf32, false},
    {{0x00, 0x00, 0x3C, 0x00}, 4, xeUcs4_2143, false},   {{0x00, 0x3C, 0x00, 0x00}, 4, xeUcs4_3412, false},
    {{0x00, 0x3C, 0x00, 0x3F}, 4, xeUnicodeFFFE, false}, {{0x3C, 0x00, 0x3F, 0x00}, 4, xeUtf16, false},
    {{0x4C, 0x6F, 0xA7, 0x94}, 4, xeEbcdic, false},
};

// Folds only A to Z, by adding 32, so the result doesn't depend on the locale. The lengths are
// compared first, so a name that merely begins like a row, such as "utf-16le" against "utf-16",
// doesn't match.
bool SameAsciiNoCase(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

const char* const Replacement = "\xEF\xBF\xBD";

}  // namespace

// The array is indexed by the enumerator's value, so its order has to follow TxdEncoding. A value
// outside 0 to 8 gives an empty string.
const char* EncodingName(TxdEncoding encoding) {
    static const char* const names[] = {"ansi",   "utf-8",     "unicodeFFFE", "utf-16", "utf-32BE",
                                        "utf-32", "ucs4_2143", "ucs4_3412",   "ebcdic"};
    const int i = int(encoding);
    return i >= 0 && i <= 8 ? names[i] : "";
}

// Returns false and leaves info as it was when no row fits, which includes data shorter than every
// matching signature. The size is tested before memcmp so that short input isn't read past its
// end.
bool DetectEncoding(const uint8_t* data, int64_t size, TxdBomInfo& info) {
    for (const TDetectRow& row : DetectRows) {
        if (size < row.Count || std::memcmp(data, row.Bytes, size_t(row.Count)) != 0)
            continue;
        info = TxdBomInfo();
        info.Encoding = row.Encoding;
        info.HasBom = row.IsBom;
        // Len is how many bytes precede the text: 3 for EF BB BF, but 0 for a row without a mark,
        // whose bytes must still be parsed.
        info.Len = row.IsBom ? row.Count : 0;
        if (row.IsBom)
            std::memcpy(info.Bom, row.Bytes, size_t(row.Count));
        return true;
    }
    return false;
}

// The scan ignores case and stops at the first row, so "euc-jp" gives 20932 and not the later
// 51932, and "iso-2022-jp" gives 50220. An unknown name gives def.
int CodePageFromEncodingName(std::string_view name, int def) {
    for (const TCodePageRow& row : CodePages)
        if (SameAsciiNoCase(name, row.Name))
            return row.CodePage;
    return def;
}

// An unknown or empty name counts as UTF-8, through the default of 65001. A known name of any
// other code page gives xeAnsi, so the page number itself has to be obtained from
// CodePageFromEncodingName.
TxdEncoding EncodingFromName(std::string_view name) {
    switch (CodePageFromEncodingName(name, 65001)) {
    case 1200: return xeUtf16;
    case 1201: return xeUnicodeFFFE;
    case 65001: return xeUtf8;
    default: return xeAnsi;
    }
}

// Special names come first, then the numeric ranges, then "CP" and the number. So 28592 gives
// ISO-8859-2, 20273 gives IBM273, 1251 gives CP1251, and 0 stands for CP1252. A negative page
// gives an empty string.
std::string IconvNameForCodePage(int cp) {
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    switch (cp) {
    case 0: return "CP1252";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 38598: return "ISO-8859-8";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932:
    case 51932: return "EUC-JP";
    case 51936: return "EUC-CN";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 65000: return "UTF-7";
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 12000: return "UTF-32LE";
    case 12001: return "UTF-32BE";
    case 1361: return "JOHAB";
    case 37: return "IBM037";
    case 500: return "IBM500";
    case 1026: return "IBM1026";
    case 1047: return "IBM1047";
    default: break;
    }
    if (cp >= 1140 && cp <= 1149)
        return "IBM" + std::to_string(cp);
    // 20866 also lies in this range but has been answered by the switch above, so that case must
    // stay ahead of it.
    if (cp >= 20273 && cp <= 20905)
        return "IBM" + std::to_string(cp - 20000);
    if (cp > 0)
        return "CP" + std::to_string(cp);
    return {};
}

// Tries the code page first and falls back to the encoding's own name only if iconv refuses the
// page or it has no name. When both fail it throws, and since the destructor doesn't run for a
// half-built object, iconv_close never gets the -1 handle.
TxdCodePageDecoder::TxdCodePageDecoder(int codePage, const std::string& encodingName) {
    std::string name = IconvNameForCodePage(codePage);
    FHandle = name.empty() ? reinterpret_cast<void*>(-1) : reinterpret_cast<void*>(iconv_open("UTF-8", name.c_str()));
    if (FHandle == reinterpret_cast<void*>(-1) && !encodingName.empty())
        FHandle = reinterpret_cast<void*>(iconv_open("UTF-8", encodingName.c_str()));
    if (FHandle == reinterpret_cast<void*>(-1))
        throw Exception(QStringLiteral("unsupported encoding (") +
                        QString::fromUtf8(encodingName.empty() ? name : encodingName) + QStringLiteral(")"));
}

TxdCodePageDecoder::~TxdCodePageDecoder() { iconv_close(static_cast<iconv_t>(FHandle)); }

// Calling iconv with null buffers puts the descriptor back in its initial shift state, so it can
// be reused without being opened again. The held bytes and the count of invalid ones belong to the
// previous input and go too.
void TxdCodePageDecoder::Reset() {
    iconv(static_cast<iconv_t>(FHandle), nullptr, nullptr, nullptr, nullptr);
    FPending.clear();
    FInvalid = 0;
}

// Appends to out and doesn't clear it. A character cut by the chunk edge is held in FPending: in
// Shift_JIS, a chunk ending in 82 keeps that byte, and a next chunk starting with A0 is decoded as
// 82 A0. With last set nothing is held, and an incomplete tail becomes U+FFFD byte by byte.
void TxdCodePageDecoder::AnsiToUtf8String(const char* data, size_t size, bool last, std::string& out) {
    std::string input;
    const char* in = data;
    size_t inLeft = size;
    if (!FPending.empty()) {
        // The joined copy is declared outside this block because the loop reads from it, and it
        // lets FPending be cleared now and refilled later.
        input = FPending + std::string(data, size);
        FPending.clear();
        in = input.data();
        inLeft = input.size();
    }
    char buffer[16384];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        char* inPtr = const_cast<char*>(in);
        const size_t r = iconv(static_cast<iconv_t>(FHandle), &inPtr, &inLeft, &outPtr, &outLeft);
        // Saved at once, since the append below may allocate and change errno.
        const int err = errno;
        out.append(buffer, size_t(outPtr - buffer));
        in = inPtr;
        if (r != size_t(-1))
            break;
        // Only the output buffer was full. Its content is already in out, so the loop goes on from
        // where iconv stopped.
        if (err == E2BIG)
            continue;
        if (err == EINVAL && !last) {  // cut at the chunk edge: completed by the next chunk
            FPending.assign(in, inLeft);
            return;
        }
        // an invalid or (at the end) incomplete sequence: one byte becomes U+FFFD
        out.append(Replacement);
        ++FInvalid;
        // Skipping a single byte lets decoding resume at the next possible character start, and
        // FInvalid therefore counts bytes, not sequences.
        ++in;
        --inLeft;
    }
    if (last) {  // the final shift state of stateful encodings
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(static_cast<iconv_t>(FHandle), nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
    }
}

// Converts one character at a time, so that one the code page lacks costs a single '?' and the
// rest is kept. defaultUsed may be null; otherwise it tells whether any '?' was substituted.
// Throws when iconv doesn't know the target encoding.
std::string Utf8ToAnsiString(const std::string& text, int codePage, bool* defaultUsed) {
    if (defaultUsed)
        *defaultUsed = false;
    const std::string name = IconvNameForCodePage(codePage);
    iconv_t h = iconv_open(name.c_str(), "UTF-8");
    if (h == reinterpret_cast<iconv_t>(-1))
        throw Exception(QStringLiteral("unsupported encoding (") + QString::fromStdString(name) + QStringLiteral(")"));
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    char buffer[64];
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence: C3 means 2, E2 means 3, F0 means 4. The
        // next line limits it to what is left, so a text cut inside a character isn't read past
        // its end.
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        len = std::min(len, text.size() - i);
        char* inPtr = const_cast<char*>(text.data() + i);
        size_t inLeft = len;
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(h, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            // Clears what the failed character may have left in the descriptor, so the next one
            // starts from the initial state. Output already in buffer is dropped, and i still
            // advances by len.
            iconv(h, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
            if (defaultUsed)
                *defaultUsed = true;
        } else {
            out.append(buffer, size_t(outPtr - buffer));
        }
        i += len;
    }
    iconv_close(h);
    return out;
}
