#pragma once
#include <QByteArray>
#include <QString>

// Support of the JSON library: reading a file as text and small text helpers.

// The whole file as text (BytesToText). A missing file gives an empty text;
// a file that cannot be opened or read, or one of 2 GiB or more, raises
// EqlJSONException naming the file.
// firstInvalidUtf8, when given, receives the file offset of the first byte
// that is not UTF-8 in a UTF-8 file, or -1.
QString LoadTextFromFile(const QString& fileName, qint64* firstInvalidUtf8 = nullptr);

// The index of the first byte that does not start a well-formed UTF-8
// sequence (overlong forms, surrogates and code points above U+10FFFF are
// not); -1 when every byte is part of one.
qsizetype FirstInvalidUtf8(QByteArrayView bytes);

// A UTF-8, UTF-16 LE or UTF-16 BE byte-order mark selects that encoding and is
// skipped; without one the bytes are UTF-8 (an invalid sequence becomes U+FFFD).
QString BytesToText(const QByteArray& bytes);

// Decimal text of a signed 32-bit integer.
QString FastIntToStr(int n);

// Reads a whole decimal integer (optional minus sign); -1 when the text is no
// integer or does not fit 32 bits.
int TextToIndex(const QString& text);
