#include "platform/UCodePageDecoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/src/base/UException.h"

namespace {

// The families of sets whose readings differ between glibc and Python, each
// by its names (upper case, without "-", "_" and blanks).
const struct {
    const char* Family;
    const char* Names;
} kFamilies[] = {
    {"SJIS", " SHIFTJIS SJIS CSSHIFTJIS "},
    {"EUCJP", " EUCJP UJIS CSEUCPKDFMTJAPANESE "},
    {"EUCKR", " EUCKR CSEUCKR "},
    {"GBK", " GBK CP936 MS936 "},
    {"BIG5", " BIG5 "},
};

// Where Python's codec reads bytes otherwise than glibc's iconv: a byte
// alone or a whole sequence, and Python's reading of it (kRefused: none).
constexpr char32_t kRefused = 0xFFFFFFFF;
const struct {
    const char* Family;
    const char* Bytes;
    char32_t Reading;
} kReadings[] = {
    {"SJIS", "\x5C", U'\\'},  // JIS X 0201 reads a yen sign and an overline here, Python ASCII
    {"SJIS", "\x7E", U'~'},          {"EUCJP", "\x8F\xA2\xB7", U'~'},
    {"EUCKR", "\xA2\xE8", kRefused},  // added to KS X 1001 after Python's table
    {"EUCKR", "\xA4\xD4", kRefused}, {"GBK", "\x80", kRefused},
    {"BIG5", "\x80", kRefused},
};

// Single bytes glibc reads as C1 controls and Python refuses.
const struct {
    const char* Family;
    unsigned char First, Last;
} kRefusedBytes[] = {{"EUCJP", 0x80, 0x8D}, {"EUCJP", 0x90, 0x9F}, {"EUCKR", 0x80, 0x9F}};

QString FamilyOf(const QString& charset) {
    QString n = charset.toUpper();
    n.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    const QString key = QLatin1Char(' ') + n + QLatin1Char(' ');
    for (const auto& f : kFamilies)
        if (QLatin1String(f.Names).contains(key))
            return QLatin1String(f.Family);
    return QString();
}

void Append(QString& out, char32_t c) {
    if (c < 0x10000) {
        out.append(QChar(char16_t(c)));
    } else {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    }
}

char32_t CodePointAt(const char* utf32le) {
    const auto* b = reinterpret_cast<const unsigned char*>(utf32le);
    return char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
}

}  // namespace

struct TCodePageDecoder::TIconv {
    iconv_t Cd;
    explicit TIconv(const QString& charset) {
        Cd = iconv_open("UTF-32LE", charset.toLatin1().constData());
        if (Cd == iconv_t(-1))
            throw Exception(QStringLiteral("Unknown code page: ") + charset);
    }
    ~TIconv() { iconv_close(Cd); }
    // Converts the bytes whole from the initial state into code points; -1
    // when they end inside a sequence (EINVAL), -2 when they hold one that is
    // no character (EILSEQ), else the count of code points.
    int Convert(const char* data, size_t size, char32_t* points, int room) {
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        char out[64];
        char* o = out;
        size_t outLeft = std::min(sizeof out, size_t(room) * 4);
        size_t r = iconv(Cd, &in, &inLeft, &o, &outLeft);
        if (r != size_t(-1))
            r = iconv(Cd, nullptr, nullptr, &o, &outLeft);
        if (r == size_t(-1))
            return errno == EINVAL ? -1 : -2;
        const int count = int((o - out) / 4);
        for (int i = 0; i < count; ++i)
            points[i] = CodePointAt(out + 4 * i);
        return count;
    }
};

TCodePageDecoder::TCodePageDecoder(const QString& charset)
    : FCharset(charset), FFamily(FamilyOf(charset)), FIconv(std::make_unique<TIconv>(charset)) {
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        char32_t c[4];
        const int n = FIconv->Convert(&byte, 1, c, 4);
        FSingle[b] = n == 1 ? qint32(c[0]) : n == -1 ? kLead : kInvalid;
        if (b < 0x80 && FSingle[b] < 0)
            FStateful = true;
    }
    for (const auto& r : kRefusedBytes)
        if (FFamily == QLatin1String(r.Family))
            for (int b = r.First; b <= r.Last; ++b)
                FSingle[b] = kInvalid;
    for (const auto& r : kReadings)
        if (FFamily == QLatin1String(r.Family) && std::strlen(r.Bytes) == 1)
            FSingle[uchar(r.Bytes[0])] = r.Reading == kRefused ? kInvalid : qint32(r.Reading);
}

TCodePageDecoder::~TCodePageDecoder() = default;

bool TCodePageDecoder::HasByteLineBreaks() const { return FSingle[0x0A] == 0x0A && FSingle[0x0D] == 0x0D; }

bool TCodePageDecoder::DecodeOne(const char* data, qsizetype size, char32_t& c, qsizetype& used) {
    // The shortest run of bytes that is one whole character (four at most).
    char32_t points[4];
    for (qsizetype n = 2; n <= std::min<qsizetype>(size, 4); ++n) {
        const int count = FIconv->Convert(data, size_t(n), points, 4);
        if (count == -1)
            continue;
        if (count != 1)
            return false;  // no character, or one that glibc reads as two
        c = points[0];
        used = n;
        for (const auto& r : kReadings)
            if (FFamily == QLatin1String(r.Family) && qsizetype(std::strlen(r.Bytes)) == n &&
                std::memcmp(r.Bytes, data, size_t(n)) == 0) {
                if (r.Reading == kRefused)
                    return false;
                c = r.Reading;
            }
        return true;
    }
    return false;
}

qsizetype TCodePageDecoder::Decode(const char* data, qsizetype size, QString& out) {
    if (FStateful)
        return DecodeStateful(data, size, out);
    out.resize(0);
    out.reserve(size);
    qsizetype first = -1;
    for (qsizetype i = 0; i < size;) {
        const qint32 single = FSingle[uchar(data[i])];
        if (single >= 0) {
            Append(out, char32_t(single));
            ++i;
            continue;
        }
        char32_t c = 0;
        qsizetype used = 0;
        if (single == kLead && DecodeOne(data + i, size - i, c, used)) {
            Append(out, c);
            i += used;
            continue;
        }
        if (first < 0)
            first = i;
        out.append(QChar(0xFFFD));
        ++i;
    }
    return first;
}

qsizetype TCodePageDecoder::DecodeStateful(const char* data, qsizetype size, QString& out) {
    // A shift sequence changes how the bytes after it read: the line goes
    // through the converter in one piece, from the initial state.
    out.resize(0);
    std::vector<char> buffer(size_t(size) * 4 + 16);
    iconv(FIconv->Cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(size);
    qsizetype first = -1;
    auto flush = [&](char* end) {
        for (const char* p = buffer.data(); p + 4 <= end; p += 4)
            Append(out, CodePointAt(p));
    };
    for (;;) {
        char* o = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = iconv(FIconv->Cd, &in, &inLeft, &o, &outLeft);
        if (r != size_t(-1))
            r = iconv(FIconv->Cd, nullptr, nullptr, &o, &outLeft);
        flush(o);
        if (r != size_t(-1) || inLeft == 0)
            break;
        if (errno == E2BIG)
            continue;
        // No character here: U+FFFD, and on from the next byte in the initial state.
        if (first < 0)
            first = in - data;
        out.append(QChar(0xFFFD));
        ++in;
        --inLeft;
        iconv(FIconv->Cd, nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 0)
            break;
    }
    return first;
}
