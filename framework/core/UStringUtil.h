#pragma once
#include <QString>
#include <QStringList>

// Text cutting and quoting. Comparisons are exact (ordinal, with case);
// positions are counted from 1.

// Trims the text (characters below code 33), then cuts it at every occurrence of
// the delimiter; the list is cleared first and always receives at least one entry.
void SplitText(const QString& text, const QString& delimiter, QStringList& list);
// Removes one level of quoting: doubled quotes inside become one, a stray quote
// at either end is dropped, and a pair of quotes alone gives the empty text.
QString UnquoteText(const QString& text, QChar quote);
// The text inside one pair of enclosing quotes, doubled quotes made single;
// a text not enclosed in the quote comes back as it is.
QString DequotedText(const QString& text, QChar quote);
// Non-overlapping occurrences; 0 for an empty substring.
int CountOccurrences(const QString& sub, const QString& text);
// 1-based position of the last occurrence, -1 when there is none.
int LastCharPos(QChar c, const QString& text);
QString TextAfterLastChar(const QString& text, QChar c);      // whole text when c is missing
QString TextAfter(const QString& text, const QString& sub);   // empty when sub is missing
QString TextBefore(const QString& text, const QString& sub);  // empty when sub is missing
QString TextBetween(const QString& text, const QString& opening, const QString& closing);
QString PadLeft(const QString& text, int width, QChar c);
QString LineBreaksToBlanks(const QString& text);  // each CR and LF becomes a blank
// Text from a file or a session for one log line: control characters (and
// Unicode line separators) become escapes "\\r", "\\n", "\\t", "\\xNN", so the
// text cannot start a line of its own; so do the bytes of a file name that is
// not valid UTF-8, and a stand-in link of such a name shows the original path
// (FileNameBytes). keepTabs leaves tabs as they are.
QString LogSafeText(const QString& text, bool keepTabs = false);
// A source text for messages and logs: MaskSecrets (an address loses the
// login a transfer would send, secret items their values). Other texts are kept.
QString UrlForLog(const QString& text);
// One of the ASCII digits 0-9 (no other Unicode digit).
inline bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
QString RightChars(const QString& text, int n);
QString DropRightChars(const QString& text, int n);
QString DropTrailingChar(const QString& text, QChar c);
// Trims characters below code 33 at both ends.
QString TrimControls(const QString& text);
// True when an e-mail address occurs anywhere in the text.
bool IsEmailAddress(const QString& text);
// The index of the first UTF-16 unit that is half of a surrogate pair
// without its other half (a "\ud800" escape alone, say); -1 when none. No
// Unicode encoding can hold such a unit.
qsizetype FirstLoneSurrogate(QStringView text);
// The text with each lone surrogate written as the escape "\uD800".
QString EscapeLoneSurrogates(QStringView text);
// " holds the lone surrogate \uD83D, half of a pair, ...": what the text's
// lone surrogate at that index is, to follow a value's or a name's place.
QString LoneSurrogateText(QStringView text, qsizetype at);
