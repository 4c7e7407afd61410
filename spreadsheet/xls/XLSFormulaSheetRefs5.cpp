/*
 * Rewrites the sheet names inside formula text and leaves the rest as written. RewriteSheetRefs
 * makes one pass from left to right: it copies strings, error constants, bracketed parts and plain
 * words whole, and passes a name followed by '!' to the caller's function, unless a bracketed part
 * stands right before it. SheetRefPrefix writes changed names, quoted where needed. The helpers
 * that find an end return the index after what they matched, and the pass resumes there.
 */
#include "spreadsheet/xls/XLSFormulaCompiler5.h"

#include "spreadsheet/package/Xc12Utils5.h"

#include <cstring>

namespace {

bool PlainSheetName(const QString& name) {
    if (name.isEmpty() || name[0].isDigit())
        return false;
    for (QChar ch : name)
        if (!ch.isLetterOrNumber() && ch != u'_' && ch != u'.')
            return false;
    // A name that reads as a cell reference needs quotes.
    int col = 0, row = 0;
    return !RefStrToColRow(name, col, row);
}

bool SheetNameChar(QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'; }

bool SheetRefChar(QChar ch) { return ch.isLetterOrNumber() || ch == u'$' || ch == u':' || ch == u'_' || ch == u'.'; }

// The end of a string constant that starts at i: the index after its closing quote.
qsizetype StringConstantEnd(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    qsizetype j = i + 1;
    // A doubled quote belongs to the string, so both are stepped over. Without a closing quote the
    // result is n + 1: mid() clamps it, and the caller's loop ends.
    while (j < n && (text[j] != u'"' || (j + 1 < n && text[j + 1] == u'"')))
        j += text[j] == u'"' ? 2 : 1;
    return j + 1;
}

// The length of the error constant at i ("#" alone for none known).
qsizetype ErrorConstantLength(const QString& text, qsizetype i) {
    static const char* const Errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                         "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};
    // At least 1, so the caller moves on even past a lone '#'.
    qsizetype len = 1;
    for (const char* e : Errors)
        if (text.mid(i, qsizetype(std::strlen(e))).compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            len = qsizetype(std::strlen(e));
    return len;
}

// The end of a book index or a structured reference (nested brackets) at i:
// the index after its closing bracket.
qsizetype BracketEnd(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    qsizetype j = i, depth = 0;
    for (; j < n; ++j) {
        // In "[[#Data],[Qty]]" the depth falls to 0 only at the last bracket. Text that never
        // closes gives n + 1, as for strings.
        if (text[j] == u'[')
            ++depth;
        else if (text[j] == u']' && --depth == 0)
            break;
    }
    return j + 1;
}

// The end of the cell or area part of a reference after its '!' at bang.
qsizetype SheetRefEnd(const QString& text, qsizetype bang) {
    const qsizetype n = text.size();
    qsizetype end = bang + 1;
    while (end < n && SheetRefChar(text[end])) {
        if (text[end] == u':') {
            // "B!A1:C!A1": the part after the colon has a sheet of its own.
            qsizetype j = end + 1;
            // In "B!A1:B2" the word after the colon ends without '!', so the scan goes on and
            // takes the whole area.
            while (j < n && SheetNameChar(text[j]))
                ++j;
            if ((j < n && text[j] == u'!') || (end + 1 < n && text[end + 1] == u'\''))
                break;
        }
        ++end;
    }
    return end;
}

}  // namespace

QString SheetRefPrefix(const QString& first, const QString& last) {
    const bool range = !last.isEmpty() && last != first;
    QString name = range ? first + QLatin1Char(':') + last : first;
    if (PlainSheetName(first) && (!range || PlainSheetName(last)))
        return name + QLatin1Char('!');
    // One pair of quotes encloses a whole range, as in 'Jan 1:Feb 1'!, and an apostrophe inside a
    // name is doubled.
    return QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("'!");
}

QString RewriteSheetRefs(const QString& text, const std::function<bool(QString&, QString&)>& sheets) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool external = false;  // the sheet after "[book]" is another workbook's
    while (i < n) {
        const QChar ch = text[i];
        // These must be tested before names, since their contents can look like references: the
        // REF in "#REF!" would otherwise be taken for a sheet.
        if (ch == u'"' || ch == u'#' || ch == u'[') {
            const qsizetype end = ch == u'"'   ? StringConstantEnd(text, i)
                                  : ch == u'#' ? i + ErrorConstantLength(text, i)
                                               : BracketEnd(text, i);
            out += text.mid(i, end - i);
            i = end;
            external = ch == u'[';
            continue;
        }
        const qsizetype start = i;
        QString name;
        qsizetype bang = -1;
        if (ch == u'\'') {
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (text[j] == u'\'') {
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        name += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                name += text[j];
            }
            if (j + 1 < n && text[j + 1] == u'!')
                bang = j + 1;
            else {
                out += text.mid(i, j + 1 - i);
                i = j + 1;
                external = false;
                continue;
            }
        } else if (SheetNameChar(ch)) {
            qsizetype j = i;
            // The colon is scanned too, so "Jan:Mar!A1" reaches its '!' as one name. Words with no
            // '!' after them, such as functions and cells, are copied whole.
            while (j < n && (SheetNameChar(text[j]) || text[j] == u':'))
                ++j;
            if (j < n && text[j] == u'!') {
                name = text.mid(i, j - i);
                bang = j;
            } else {
                out += text.mid(i, j - i);
                i = j;
                external = false;
                continue;
            }
        } else {
            out += ch;
            ++i;
            external = false;
            continue;
        }
        const qsizetype end = SheetRefEnd(text, bang);
        i = end;
        // In "[1]Data!A1" the name Data is copied even if this workbook has a sheet called Data.
        // The flag covers just the name right after the bracket.
        if (external) {
            external = false;
            out += text.mid(start, end - start);
            continue;
        }
        const qsizetype colon = name.indexOf(u':');
        const QString first = colon < 0 ? name : name.left(colon);
        const QString last = colon < 0 ? QString() : name.mid(colon + 1);
        QString f = first, l = last;
        // False replaces both the sheet and its cells with a single #REF!. Names the function left
        // alone keep their original text, quotes included; for changed ones just the part up to
        // '!' is written anew, so 'Old Data'!A1:B2 becomes 'New Data'!A1:B2.
        if (!sheets(f, l))
            out += QStringLiteral("#REF!");
        else if (f == first && l == last)
            out += text.mid(start, end - start);
        else
            out += SheetRefPrefix(f, l) + text.mid(bang + 1, end - bang - 1);
    }
    return out;
}
