/*
 * Colours XML one text block at a time, scanning each line from left to right without building a
 * document tree. The only thing carried from one line to the next is the block state, which says
 * whether a comment is still open. Text outside tags and comments keeps its default format.
 */
#include "formats/xml/ui/UXmlHighlighter.h"

#include <QColor>
#include <QTextCharFormat>

namespace {

QTextCharFormat Colour(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

// Block state of a line that ends inside a comment; 0 stands for any other line.
constexpr int InComment = 1;

}  // namespace

TXmlHighlighter::TXmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void TXmlHighlighter::highlightBlock(const QString& text) {
    static const QTextCharFormat tag = Colour(QColor(0, 0, 160));
    static const QTextCharFormat attribute = Colour(QColor(160, 0, 0));
    static const QTextCharFormat value = Colour(QColor(0, 120, 0));
    static const QTextCharFormat comment = Colour(QColor(128, 128, 128));
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Reset first, because only the two unfinished-comment paths set the state again. A changed
    // state makes Qt highlight the following block too.
    setCurrentBlockState(0);
    if (previousBlockState() == InComment) {
        const qsizetype end = text.indexOf(QLatin1String("-->"));
        if (end < 0) {
            setFormat(0, int(n), comment);
            setCurrentBlockState(InComment);
            return;
        }
        // The 3 covers the closing mark itself: in "ab--> <x>" the mark is found at 2, five
        // characters are coloured and scanning goes on at 5.
        setFormat(0, int(end + 3), comment);
        i = end + 3;
    }
    while (i < n) {
        if (text.at(i) != u'<') {
            ++i;
            continue;
        }
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            // The search starts after the four opening characters, so the dashes of "<!-->" are
            // not taken for the closing mark as well.
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0) {
                setFormat(int(i), int(n - i), comment);
                setCurrentBlockState(InComment);
                return;
            }
            setFormat(int(i), int(end + 3 - i), comment);
            i = end + 3;
            continue;
        }
        // The tag's name, then its attributes up to ">" (or the line's end).
        qsizetype j = i + 1;
        while (j < n && !text.at(j).isSpace() && text.at(j) != u'>')
            ++j;
        setFormat(int(i), int(j - i), tag);
        while (j < n && text.at(j) != u'>') {
            const QChar c = text.at(j);
            if (c == u'"' || c == u'\'') {
                qsizetype end = text.indexOf(c, j + 1);
                // A quote left open colours the rest of the line: j becomes n, which ends the tag
                // loop.
                if (end < 0)
                    end = n - 1;
                setFormat(int(j), int(end + 1 - j), value);
                j = end + 1;
            } else if (c.isLetter() || c == u'_' || c == u':') {
                const qsizetype start = j;
                while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'_' || text.at(j) == u':' ||
                                 text.at(j) == u'-' || text.at(j) == u'.'))
                    ++j;
                setFormat(int(start), int(j - start), attribute);
            } else {
                ++j;
            }
        }
        if (j < n)
            setFormat(int(j), 1, tag);
        // Steps past ">"; when the line ended first, this gives n + 1 and the outer loop stops.
        i = j + 1;
    }
}
