#pragma once
#include <QByteArray>
#include <QString>

// Byte-order marks, encoding names and the byte-level decoders shared by the
// buffered text reader and the file utilities.

// The byte-order mark at the start of the file: EF BB BF, FF FE, FE FF or empty.
// A file that cannot be opened, or has fewer than 2 bytes, gives an empty result.
QByteArray ReadBom(const QString& fileName);
// The same from the file's first bytes already read (at least 3, or all of them).
QByteArray BomOfHead(const QByteArray& head, qint64 fileSize);

// "UTF-8", "Unicode", "Unicode Big Endian" for the three marks, else "Ansi".
QString BomToEncodingName(const QByteArray& bom);

// Looks at the first 4 bytes for zero bytes: "Unicode Big Endian", "Unicode" or "UTF-8".
QString GuessUtf16(const QString& fileName);
// The same from the file's first bytes already read (at least 4, or all of them).
QString GuessUtf16OfHead(const QByteArray& head, qint64 fileSize);

namespace TextEncoding {

// True when every byte is below 0x80.
bool IsAscii(const char* data, qsizetype size);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). With allowTruncatedEnd a sequence cut short by the
// end of the data is accepted (for a prefix of a longer file).
bool IsValidUtf8(const char* data, qsizetype size, bool allowTruncatedEnd = false);

// The index of the first byte that does not start a well-formed UTF-8
// sequence (IsValidUtf8's rules); size when there is none.
qsizetype FirstInvalidUtf8(const char* data, qsizetype size);

// Decodes strict UTF-8 into out, reusing its buffer; false (out unspecified) when
// the bytes are not valid UTF-8.
bool DecodeUtf8(const char* data, qsizetype size, QString& out);

// Decodes in the program's ANSI code page into out (never fails).
void DecodeAnsi(const char* data, qsizetype size, QString& out);

// Decodes UTF-16 code units (size/2 of them) into out, swapping bytes for big endian.
void DecodeUtf16(const char* data, qsizetype size, bool bigEndian, QString& out);

}  // namespace TextEncoding
