#pragma once
// Decoders and encoders of BIFF values: RK numbers, error codes, strings, and a
// bounds-checked cursor over a record body.
#include "spreadsheet/package/Xc12Utils5.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// The grid of an .xls sheet: its last column and row (from 0).
constexpr int BiffMaxCol = 255;
constexpr int BiffMaxRow = 65535;

double DecodeRK(uint32_t rk);
// The RK form of a number when one is exact (float form tried first).
bool EncodeRK(double value, uint32_t& rk);
TXc12CellError ErrorCodeToCellError(uint8_t code);
uint8_t CellErrorToErrorCode(TXc12CellError error);
// The text of an error code ("#DIV/0!"); "#???" for a code no error has.
QString ErrorCodeToText(uint8_t code);

// Strings of BIFF8 records. A flagged buffer is an option byte (bit 0 set:
// UTF-16LE characters, else one byte a character, U+0000 to U+00FF) followed
// by the characters; its character count is held apart. The routines read no
// further than the buffer given: a buffer too short gives the characters it holds.
QString FlaggedToStr(QByteArrayView flagged, int count);
// count 8-bit characters, each byte one character.
QString BytesToStr(QByteArrayView bytes, int count);
// The short form (sheet and font names): the flagged buffer of count characters
// taken apart and read as FlaggedAnsiToStr reads it.
QString ShortFlaggedToStr(QByteArrayView flagged, int count);
// A flagged buffer that holds exactly its characters: option 0 or 1; any other
// first byte makes the whole buffer text in the program's ANSI code page.
QString FlaggedAnsiToStr(QByteArrayView buffer);
// The flagged buffer of count characters at the start of flagged, its option
// byte made 1 (UTF-16) or 0.
QByteArray MakeFlaggedAnsi(QByteArrayView flagged, int count);
// The option byte 1 and the UTF-16LE characters of text, into buffer, which
// holds FlaggedWideSize(text) bytes (1 for an empty text).
void StrToFlaggedWide(const QString& text, char* buffer);
// The bytes of text written flagged in UTF-16: 0 for an empty text.
int FlaggedWideSize(const QString& text);
// UTF-16LE characters with their 2-byte terminator counted in byteLength,
// cut before the first zero character.
QString WideBufToStr(QByteArrayView buffer, int byteLength);
// Upper case by the full Unicode rules: names of sheets compare in it.
QString XLSUpperCase(const QString& text);
// A colour index of a record: above 64 it is the automatic colour, 64.
int ClampColorIndex(int index);

class TXc12DataStyleSheet;
// The entry (8 to 63) of the workbook's palette nearest to a colour (red in
// the low byte): the least sum of the differences of red, green and blue; of
// equal ones the lowest index.
int NearestPaletteIndex(const TXc12DataStyleSheet& styles, uint32_t rgb);
// An area clipped to the grid of an .xls sheet; false, and nothing changed,
// when it lies wholly outside.
bool ClipArea(int& c1, int& r1, int& c2, int& r2);

// Reads a record body; every read past its end raises naming the record and offset.
class TBiffCursor {
public:
    TBiffCursor(const QByteArray& body, uint16_t id) : FBody(body), FId(id) {}
    const QByteArray& Body() const { return FBody; }
    int Pos() const { return FPos; }
    int Left() const { return int(FBody.size()) - FPos; }
    void Seek(int pos);
    void Skip(int n);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    double F64();
    QByteArray Bytes(int n);
    // An option byte and count characters in the width it gives (FlaggedToStr):
    // the bytes read, 2 * count + 1 or count + 1.
    int ReadFlaggedStr(int count, QString& text);
    // A string of count characters: option byte, then 8-bit (decoded with the
    // code page) or UTF-16 characters, and the runs and phonetic block it announces.
    QString Chars(int count, bool wide);
    QString Biff8String16();                       // 16-bit count, option byte
    QString Biff8String8();                        // 8-bit count, option byte
    QString ByteString8(const QString& codePage);  // 8-bit count, 8-bit characters

    QString CodePage;  // iconv name for 8-bit text of older versions, empty = Windows-1252

private:
    void Need(int n) const;
    // Option byte, characters and the rich-text runs and phonetic block it announces.
    QString Biff8StringBody(int count);
    const QByteArray& FBody;
    uint16_t FId;
    int FPos = 0;
};

// 8-bit characters in a code page: iconv name of a CODEPAGE value, empty when unknown.
QString CodePageName(int codePage);
QString DecodeBytes(const char* data, int size, const QString& codePage);

// Little-endian values at an offset of a record body; 0 for a value that
// would run past its end. Inline: the cell records' fast paths read with them
// after one check of the body's length, which makes each bound check free.
inline int BodyU16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 1 >= b.size())
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return p[0] | (p[1] << 8);
}
inline uint32_t BodyU32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 3 >= b.size())
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Little-endian builders.
void Put8(QByteArray& b, uint8_t v);
void Put16(QByteArray& b, uint16_t v);
void Put32(QByteArray& b, uint32_t v);
void PutF64(QByteArray& b, double v);
// BIFF8 string: 16-bit (or 8-bit) count, option byte, characters (compressed when Latin-1).
void PutString16(QByteArray& b, const QString& s);
void PutString8(QByteArray& b, const QString& s);
// The option byte and the characters of a BIFF8 string, without its count.
void PutStringChars(QByteArray& b, const QString& s);
