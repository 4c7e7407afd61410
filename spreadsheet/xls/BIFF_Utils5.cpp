/*
 * Turns BIFF values into model values and back: RK numbers, error codes, flagged strings, 8-bit
 * text in a code page and little-endian numbers. Reading a record goes through TBiffCursor, which
 * checks a length against the body before it touches the bytes and raises if they are not there.
 * The free string functions it calls cut to the buffer they are given instead. Writing goes
 * through the Put functions, which append to the end of a body.
 */
#include "spreadsheet/xls/BIFF_Utils5.h"

#include "common/src/base/UException.h"
#include "platform/UAnsiCodePage.h"
#include "spreadsheet/model/Xc12DataStyleSheet.h"
#include "spreadsheet/package/XLSUtils5.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Bit 1 chooses the form: set, the upper 30 bits are a signed integer; clear, they are the top 30
// bits of a double whose other bits are zero. Bit 0 then divides by 100. So 0x0E is 3, 0x0F is
// 0.03 and 0xFFFFFFFE is -1.
double DecodeRK(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    if (rk & 1)
        v /= 100;
    return v;
}

// Tries the value itself, then its hundredfold. 524289 needs one bit more than the float form has
// and becomes the integer form 0x200006; 0.01 fits neither form, but its hundredfold 1.0 gives
// 0x3FF00000, and with bit 0 set 0x3FF00001. After a false result rk may hold a rejected trial and
// must not be used.
bool EncodeRK(double value, uint32_t& rk) {
    // The float form keeps the top 30 bits of the double: the other 34 must be zero.
    auto floatForm = [](double v, uint32_t& out) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        if (bits & 0x3FFFFFFFFull)
            return false;
        out = uint32_t(bits >> 32) & 0xFFFFFFFC;
        return true;
    };
    auto intForm = [](double v, uint32_t& out) {
        // The range is that of a signed 30-bit integer. It is tested before the cast, which is
        // undefined for a double that does not fit int32_t.
        if (v != std::floor(v) || v < -536870912.0 || v > 536870911.0)
            return false;
        out = (uint32_t(int32_t(v)) << 2) | 2;
        return true;
    };
    if (floatForm(value, rk) || intForm(value, rk))
        return true;
    const double h = value * 100;
    if (std::isfinite(h)) {
        // Multiplying by 100 and dividing again can round, so this form counts only if decoding
        // gives back the very same value.
        if (floatForm(h, rk) && DecodeRK(rk | 1) == value) {
            rk |= 1;
            return true;
        }
        const double r = std::round(h);
        if (r == h && intForm(r, rk) && DecodeRK(rk | 1) == value) {
            rk |= 1;
            return true;
        }
    }
    return false;
}

namespace {
// The error codes of cells and formula results, and the model's errors: one
// row each, read and written through this table.
struct TErrorCode {
    uint8_t Code;
    TXc12CellError Error;
};
constexpr TErrorCode ErrorCodes[] = {{0x00, errNull}, {0x07, errDiv0}, {0x0F, errValue}, {0x17, errRef},
                                     {0x1D, errName}, {0x24, errNum},  {0x2A, errNA},    {0x2B, errGettingData}};
}  // namespace

// A code without a row gives errUnknown, which has no row either: written back it becomes 0x2A,
// not the code that was read.
TXc12CellError ErrorCodeToCellError(uint8_t code) {
    for (const TErrorCode& e : ErrorCodes)
        if (e.Code == code)
            return e.Error;
    return errUnknown;
}

// An error the codes do not name is written as #N/A.
uint8_t CellErrorToErrorCode(TXc12CellError error) {
    for (const TErrorCode& e : ErrorCodes)
        if (e.Error == error)
            return e.Code;
    return 0x2A;
}

QString ErrorCodeToText(uint8_t code) {
    const TXc12CellError error = ErrorCodeToCellError(code);
    return error == errUnknown ? QStringLiteral("#???") : CellErrorToErrorText(error);
}

QString FlaggedToStr(QByteArrayView flagged, int count) {
    if (count <= 0 || flagged.isEmpty())
        return QString();
    const QByteArrayView chars = flagged.sliced(1);
    if (!(uint8_t(flagged[0]) & 1))
        return BytesToStr(chars, count);
    // An odd last byte is dropped: count 5 with 7 bytes of characters gives 3.
    const int n = int(std::min<qsizetype>(count, chars.size() / 2));
    QString s(n, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uint8_t*>(chars.data());
    for (int i = 0; i < n; ++i)
        s[i] = QChar(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    return s;
}

QString BytesToStr(QByteArrayView bytes, int count) {
    const int n = int(std::clamp<qsizetype>(count, 0, bytes.size()));
    QString s(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        s[i] = QChar(uint8_t(bytes[i]));
    return s;
}

// MakeFlaggedAnsi leaves the option byte 0 or 1, so the code page branch of FlaggedAnsiToStr is
// not reached from here.
QString ShortFlaggedToStr(QByteArrayView flagged, int count) {
    if (count <= 0)
        return QString();
    return FlaggedAnsiToStr(MakeFlaggedAnsi(flagged, count));
}

QString FlaggedAnsiToStr(QByteArrayView buffer) {
    if (buffer.isEmpty())
        return QString();
    switch (uint8_t(buffer[0])) {
    case 0: return BytesToStr(buffer.sliced(1), int(buffer.size() - 1));
    case 1: return FlaggedToStr(buffer, int((buffer.size() - 1) / 2));
    default: return AnsiCodePage::Decode(buffer.data(), buffer.size());
    }
}

// Any option byte but 0 counts as wide here, while FlaggedToStr looks at bit 0 alone. Three wide
// characters take 2 * 3 + 1 = 7 bytes; a shorter input is copied as far as it goes, and a negative
// count leaves just the option byte.
QByteArray MakeFlaggedAnsi(QByteArrayView flagged, int count) {
    if (flagged.isEmpty())
        return QByteArray();
    const bool wide = flagged[0] != 0;
    const qsizetype size = std::min<qsizetype>(flagged.size(), (wide ? 2 : 1) * qsizetype(std::max(count, 0)) + 1);
    QByteArray b = flagged.first(size).toByteArray();
    b[0] = char(wide ? 1 : 0);
    return b;
}

void StrToFlaggedWide(const QString& text, char* buffer) {
    buffer[0] = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        buffer[1 + 2 * i] = char(text.at(i).unicode() & 0xFF);
        buffer[2 + 2 * i] = char(text.at(i).unicode() >> 8);
    }
}

int FlaggedWideSize(const QString& text) { return text.isEmpty() ? 0 : int(2 * text.size() + 1); }

// A buffer whose last character is no terminator keeps it: no character of
// the text is dropped.
QString WideBufToStr(QByteArrayView buffer, int byteLength) {
    if (byteLength <= 0)
        return QString();
    const int n = int(std::min<qsizetype>(byteLength, buffer.size()) / 2);
    QString s(n, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uint8_t*>(buffer.data());
    for (int i = 0; i < n; ++i)
        s[i] = QChar(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s;
}

QString XLSUpperCase(const QString& text) { return text.toUpper(); }

int ClampColorIndex(int index) { return std::min(index, 64); }

int NearestPaletteIndex(const TXc12DataStyleSheet& styles, uint32_t rgb) {
    // Three channels differ by at most 3 * 255 = 765, so entry 8 always replaces the starting
    // distance.
    int best = 8, bestDistance = 0xFFFFFF;
    for (int i = 8; i < 64; ++i) {
        const uint32_t p = styles.IndexedColor(i);
        int d = 0;
        for (const int shift : {0, 8, 16})
            d += std::abs(int((rgb >> shift) & 0xFF) - int((p >> shift) & 0xFF));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Expects c1 <= c2 and r1 <= r2. Columns 250 to 300 become 250 to 255.
bool ClipArea(int& c1, int& r1, int& c2, int& r2) {
    if (c1 > BiffMaxCol || r1 > BiffMaxRow || c2 < 0 || r2 < 0)
        return false;
    c1 = std::max(c1, 0);
    r1 = std::max(r1, 0);
    c2 = std::min(c2, BiffMaxCol);
    r2 = std::min(r2, BiffMaxRow);
    return true;
}

// Does not move the position, so a check that fails here has consumed nothing. A read may end
// exactly at the end of the body.
void TBiffCursor::Need(int n) const {
    if (n < 0 || FPos + n > FBody.size())
        throw Exception(QStringLiteral("Record %1 is too short: %2 bytes wanted at offset %3 of %4")
                            .arg(QStringLiteral("%1").arg(FId, 4, 16, QLatin1Char('0')).toUpper())
                            .arg(n)
                            .arg(FPos)
                            .arg(FBody.size()));
}

// Need measures from FPos, which is set to 0 first to make pos absolute. A Seek that fails
// therefore leaves the cursor at the start; the end of the body is a valid target.
void TBiffCursor::Seek(int pos) {
    FPos = 0;
    Need(pos);
    FPos = pos;
}

void TBiffCursor::Skip(int n) {
    Need(n);
    FPos += n;
}

uint8_t TBiffCursor::U8() {
    Need(1);
    return uint8_t(FBody[FPos++]);
}

uint16_t TBiffCursor::U16() {
    Need(2);
    const auto* p = reinterpret_cast<const uint8_t*>(FBody.constData()) + FPos;
    FPos += 2;
    return uint16_t(p[0] | (p[1] << 8));
}

// Made of two checked reads: with 2 or 3 bytes left the low half is consumed before the high half
// raises.
uint32_t TBiffCursor::U32() {
    const uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
}

double TBiffCursor::F64() {
    Need(8);
    double v;
    std::memcpy(&v, FBody.constData() + FPos, 8);
    FPos += 8;
    return v;
}

int TBiffCursor::ReadFlaggedStr(int count, QString& text) {
    Need(1);
    const int size = ((FBody[FPos] & 1) ? 2 * count : count) + 1;
    Need(size);
    text = FlaggedToStr(QByteArrayView(FBody).sliced(FPos, size), count);
    FPos += size;
    return size;
}

QByteArray TBiffCursor::Bytes(int n) {
    Need(n);
    QByteArray b = FBody.mid(FPos, n);
    FPos += n;
    return b;
}

// 8-bit characters are widened one to one here; CodePage plays no part.
QString TBiffCursor::Chars(int count, bool wide) {
    if (wide) {
        Need(2 * count);
        QString s(count, Qt::Uninitialized);
        const auto* p = reinterpret_cast<const uint8_t*>(FBody.constData()) + FPos;
        for (int i = 0; i < count; ++i)
            s[i] = QChar(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        FPos += 2 * count;
        return s;
    }
    Need(count);
    QString s = BytesToStr(QByteArrayView(FBody).sliced(FPos, count), count);
    FPos += count;
    return s;
}

// The sizes of the runs and the phonetic block stand before the characters and the blocks
// themselves after them, hence the order of the reads. Option byte 9 with count 3 and 2 runs takes
// 1 + 2 + 6 + 8 = 17 bytes.
QString TBiffCursor::Biff8StringBody(int count) {
    const uint8_t opt = U8();
    int runs = 0, ext = 0;
    if (opt & 8)
        runs = U16();
    if (opt & 4)
        ext = int(U32());
    QString s = Chars(count, opt & 1);
    // Blocks cut off by the end of the record are skipped as far as they go, so the text already
    // read is kept.
    Skip(std::min(Left(), 4 * runs));
    Skip(std::min(Left(), std::max(0, ext)));
    return s;
}

QString TBiffCursor::Biff8String16() { return Biff8StringBody(U16()); }

// The short form holds no runs or phonetic block; a name whose option byte
// announces them is read as the long form reads it.
QString TBiffCursor::Biff8String8() {
    const int count = U8();
    Need(1);
    const uint8_t opt = uint8_t(FBody[FPos]);
    // The option byte has only been looked at, as Biff8StringBody reads it itself. An empty name
    // takes this way too and consumes its option byte.
    if (opt > 1 || count == 0)
        return Biff8StringBody(count);
    const int size = (opt ? 2 * count : count) + 1;
    Need(size);
    QString s = ShortFlaggedToStr(QByteArrayView(FBody).sliced(FPos, size), count);
    FPos += size;
    return s;
}

QString TBiffCursor::ByteString8(const QString& codePage) {
    const int count = U8();
    Need(count);
    QString s = DecodeBytes(FBody.constData() + FPos, count, codePage);
    FPos += count;
    return s;
}

// The empty name, for 1200 as for an unlisted value, makes DecodeBytes read Latin-1.
QString CodePageName(int codePage) {
    switch (codePage) {
    case 367: return QStringLiteral("ASCII");
    case 437: return QStringLiteral("CP437");
    case 850: return QStringLiteral("CP850");
    case 852: return QStringLiteral("CP852");
    case 866: return QStringLiteral("CP866");
    case 874: return QStringLiteral("CP874");
    case 932: return QStringLiteral("CP932");
    case 936: return QStringLiteral("CP936");
    case 949: return QStringLiteral("CP949");
    case 950: return QStringLiteral("CP950");
    case 1200: return QString();  // UTF-16: 8-bit strings are Latin-1 compressed
    case 10000: return QStringLiteral("MACINTOSH");
    case 32768: return QStringLiteral("MACINTOSH");
    case 32769: return QStringLiteral("WINDOWS-1252");
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return QStringLiteral("WINDOWS-%1").arg(codePage);
        return QString();
    }
}

QString DecodeBytes(const char* data, int size, const QString& codePage) {
    if (codePage.isEmpty())
        return QString::fromLatin1(data, size);
    // A conversion that raises falls back to Latin-1, so it does not stop the reading of the
    // record.
    try {
        return AnsiCodePage::DecodeAs(codePage, data, size);
    } catch (const Exception&) {
        return QString::fromLatin1(data, size);
    }
}

void Put8(QByteArray& b, uint8_t v) { b.append(char(v)); }
void Put16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray& b, uint32_t v) {
    Put16(b, uint16_t(v & 0xFFFF));
    Put16(b, uint16_t(v >> 16));
}
void PutF64(QByteArray& b, double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.append(raw, 8);
}

// One width serves the whole string: a single character beyond Latin-1 makes all of them 16 bits
// wide.
void PutStringChars(QByteArray& b, const QString& s) {
    const bool wide = !IsLatin1Text(s);
    Put8(b, wide ? 1 : 0);
    for (QChar c : s) {
        if (wide)
            Put16(b, c.unicode());
        else
            Put8(b, uint8_t(c.unicode()));
    }
}

void PutString16(QByteArray& b, const QString& s) {
    Put16(b, uint16_t(s.size()));
    PutStringChars(b, s);
}

// The count has 8 bits and counts UTF-16 units, so the caller must keep the text to 255 of them.
void PutString8(QByteArray& b, const QString& s) {
    Put8(b, uint8_t(s.size()));
    PutStringChars(b, s);
}
