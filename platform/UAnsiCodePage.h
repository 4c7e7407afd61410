#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

// The program-wide "ANSI" code page (the system code page of the original
// platform): Windows-1252 unless set otherwise. Conversion goes through iconv;
// characters that the code page cannot hold become '?'.
namespace AnsiCodePage {

QString Name();                     // iconv name, e.g. "WINDOWS-1252"
void SetName(const QString& name);  // raises Exception for a name iconv does not know

QByteArray Encode(const QString& text);
QString Decode(const char* data, qsizetype size);
inline QString Decode(const QByteArray& bytes) { return Decode(bytes.constData(), bytes.size()); }

// Conversion with any iconv code page name; raises Exception for an unknown name.
QByteArray EncodeAs(const QString& codePage, const QString& text);
QString DecodeAs(const QString& codePage, const char* data, qsizetype size);

}  // namespace AnsiCodePage

// The character at index at of text as messages name it: "the character \"😀\"
// (U+1F600)", a surrogate pair being one character; a lone surrogate shows no
// text, only its code.
QString CharacterText(QStringView text, qsizetype at);

// Encodes text into one code page with its converter kept open, and tells
// which characters the code page cannot hold, so that a writer can escape or
// refuse them instead of writing '?'. Not shared between threads.
class TCodePageEncoder {
public:
    // Raises Exception for a code page iconv does not know. With assignedOnly,
    // a character is held only by a byte the code page assigns: Windows-1252's
    // five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D), which Windows
    // reads as U+0081 ... U+009D, hold nothing, since other readers (iconv,
    // XML parsers, Python) refuse them or read U+FFFD.
    explicit TCodePageEncoder(const QString& codePage, bool assignedOnly = false);
    ~TCodePageEncoder();
    TCodePageEncoder(const TCodePageEncoder&) = delete;
    TCodePageEncoder& operator=(const TCodePageEncoder&) = delete;

    const QString& CodePage() const { return FCodePage; }
    // Whether the code page holds the code point.
    bool CanEncode(char32_t c);
    // The index in text of the first character (a whole surrogate pair, or a
    // lone surrogate) the code page cannot hold; -1 when it holds them all.
    qsizetype FirstUnencodable(QStringView text);
    // Appends the bytes of text to out; a character the code page cannot
    // hold is written as '?'. Returns the index of the first such one, -1
    // when there is none.
    qsizetype Append(QStringView text, QByteArray& out);

private:
    struct TIconv;
    QString FCodePage;
    bool FCp1252 = false;
    bool FAssignedOnly = false;
    std::unique_ptr<TIconv> FIconv;
    // For the Basic Multilingual Plane, iconv is asked once per character.
    std::vector<quint8> FKnown;  // 0 unknown, 1 held, 2 not held
};
