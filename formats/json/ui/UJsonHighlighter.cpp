/*
 * Colours JSON text in one scan from left to right over each block. No state is carried from one
 * block to the next, so an unclosed string is coloured to the end of its block and the next block
 * starts afresh.
 */
#include "formats/json/ui/UJsonHighlighter.h"

#include <QColor>
#include <QTextCharFormat>

namespace {

QTextCharFormat Colour(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'+'; }

}  // namespace

TJsonHighlighter::TJsonHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void TJsonHighlighter::highlightBlock(const QString& text) {
    static const QTextCharFormat name = Colour(QColor(160, 0, 0));
    static const QTextCharFormat string = Colour(QColor(0, 120, 0));
    static const QTextCharFormat number = Colour(QColor(0, 0, 160));
    static const QTextCharFormat literal = Colour(QColor(128, 0, 128));
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'"') {
            qsizetype j = i + 1;
            // A backslash takes the character after it along, so an escaped quote does not end the
            // string. When the backslash is the last character j passes n, and the min below
            // brings it back.
            while (j < n && text.at(j) != u'"')
                j += text.at(j) == u'\\' ? 2 : 1;
            j = std::min(j + 1, n);
            // A string followed by ":" names a member.
            qsizetype k = j;
            while (k < n && text.at(k).isSpace())
                ++k;
            setFormat(int(i), int(j - i), k < n && text.at(k) == u':' ? name : string);
            i = j;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(text.at(j)))
                ++j;
            // The first character decides for the whole run: "true" is a literal, "-1.5e3" a
            // number.
            setFormat(int(i), int(j - i), c.isLetter() ? literal : number);
            i = j;
        } else {
            ++i;
        }
    }
}
