#pragma once
#include <QByteArrayView>
#include <QString>

// Bytes of a value to text. QString::fromUtf8 (with fromStdString and
// QUtf8StringView::toString), fromUtf16 and fromUcs4 take a leading U+FEFF for
// a byte-order mark and drop it; inside a value it is a character and is kept
// here. Readers skip a file's own mark before they cut values from it.

// Every leading U+FEFF, then the rest as QString::fromUtf8 decodes it.
QString FromUtf8ValueMarked(QByteArrayView bytes);

// UTF-8 as QString::fromUtf8 decodes it (U+FFFD for bytes that are not
// UTF-8), a leading U+FEFF kept.
inline QString FromUtf8Value(QByteArrayView bytes) {
    if (bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') [[unlikely]]
        return FromUtf8ValueMarked(bytes);
    return QString::fromUtf8(bytes);
}

// units UTF-16 code units stored little-endian at data (any alignment), each
// kept as it is.
QString FromUtf16LEValue(const void* data, qsizetype units);

// The index of the first byte that does not start a well-formed UTF-8
// sequence (overlong forms, surrogates and code points above U+10FFFF are
// not); -1 when every byte is part of one.
qsizetype FirstInvalidUtf8(QByteArrayView bytes);
// The same from byte from on. cutShort tells whether the sequence at the index
// returned is well-formed as far as the bytes go and only cut short by their
// end, so that a reader of a stream can wait for the rest.
qsizetype FirstInvalidUtf8(QByteArrayView bytes, qsizetype from, bool& cutShort);
