#pragma once
#include <QString>
#include <QStringView>

// Character tests the INI text rules share.
namespace IniText {

// The blanks each reader strips: systemd's and git's (blank, tab, line
// ends), GLib's (also vertical tab and form feed) and Java's (blank, tab,
// form feed).
inline constexpr QStringView kSystemdBlanks = u" \t\n\r";
inline constexpr QStringView kGitBlanks = u" \t\n\r";
inline constexpr QStringView kGlibBlanks = u" \t\n\v\f\r";
inline constexpr QStringView kJavaBlanks = u" \t\f";

inline bool IsOneOf(QChar c, QStringView set) { return set.contains(c); }

inline QStringView StripStart(QStringView text, QStringView blanks) {
    qsizetype i = 0;
    while (i < text.size() && IsOneOf(text[i], blanks))
        ++i;
    return text.mid(i);
}

inline QStringView StripEnd(QStringView text, QStringView blanks) {
    qsizetype n = text.size();
    while (n > 0 && IsOneOf(text[n - 1], blanks))
        --n;
    return text.left(n);
}

inline QStringView Strip(QStringView text, QStringView blanks) { return StripEnd(StripStart(text, blanks), blanks); }

// The text ends with an odd number of backslashes: the last one continues the line.
inline bool EndsWithContinuation(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = text.size() - 1; i >= 0 && text[i] == u'\\'; --i)
        ++n;
    return n % 2 == 1;
}

}  // namespace IniText
