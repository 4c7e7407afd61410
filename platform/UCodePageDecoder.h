#pragma once
#include <QString>
#include <QStringView>
#include <memory>

// Decodes the bytes of one character set with its converter kept open, as
// Python's codec of that name reads them strictly: a byte that the set cannot
// decode is reported, never guessed at (where glibc's tables and Python's
// differ, Python's reading is taken). Not shared between threads.
class TCodePageDecoder {
public:
    // Raises Exception for a character set iconv does not know.
    explicit TCodePageDecoder(const QString& charset);
    ~TCodePageDecoder();
    TCodePageDecoder(const TCodePageDecoder&) = delete;
    TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;

    const QString& Charset() const { return FCharset; }
    // Whether LF and CR are the single bytes 0A and 0D, so that the text can
    // be cut into lines before it is decoded (not so in UTF-32 or EBCDIC).
    bool HasByteLineBreaks() const;
    // Decodes the bytes into out, each sequence the set cannot decode read as
    // U+FFFD; the offset in data of the first such byte, -1 when none.
    qsizetype Decode(const char* data, qsizetype size, QString& out);

private:
    struct TIconv;
    // One character from data, size bytes at most: its code point and the
    // bytes it takes; false when the bytes are no character of the set.
    bool DecodeOne(const char* data, qsizetype size, char32_t& c, qsizetype& used);
    qsizetype DecodeStateful(const char* data, qsizetype size, QString& out);
    // How the set reads each byte alone: a code point, or one of these.
    static constexpr qint32 kLead = -1;     // begins a longer sequence
    static constexpr qint32 kInvalid = -2;  // no character alone
    QString FCharset;
    QString FFamily;         // the set's name as the readings table knows it
    bool FStateful = false;  // a byte below 80 begins a sequence (ISO-2022-JP, UTF-7)
    qint32 FSingle[256];
    std::unique_ptr<TIconv> FIconv;
};
