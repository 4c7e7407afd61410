// git config files, read one character at a time as git's own reader reads
// them.
#include "formats/ini/UIniChars.h"
#include "formats/ini/UIniLineReader.h"
#include "formats/ini/UIniText.h"

namespace IniText {

namespace {

bool IsGitAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsGitKeyChar(char16_t c) { return IsGitAlpha(c) || (c >= u'0' && c <= u'9') || c == u'-'; }

QChar GitLower(char16_t c) { return QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c); }

class TGitReader : public TLineReaderBase {
public:
    TGitReader(const QStringList& lines, QList<TNote>& notes)
        : TLineReaderBase(notes), FLines(lines), FText(lines.join(u'\n') + u'\n') {}

    QList<TSection> Read() {
        bool comment = false;
        for (;;) {
            const char16_t c = Next();
            if (c == u'\n') {
                if (FEnd)
                    break;
                comment = false;
                continue;
            }
            if (comment || IsOneOf(c, kGitBlanks))
                continue;
            if (c == u'#' || c == u';')
                comment = true;
            else if (c == u'[')
                Header();
            else if (!IsGitAlpha(c) || !Entry(c))
                Refuse(QStringLiteral("is a line git refuses"));
        }
        return TakeSections();
    }

private:
    // The next character; "\n" at the end of the text, as git's reader gives it.
    char16_t Next() {
        FCharLine = FLine;
        if (FPos >= FText.size()) {
            FEnd = true;
            return u'\n';
        }
        const char16_t c = FText[FPos++].unicode();
        if (c == u'\n')
            ++FLine;
        return c;
    }

    // Notes the line of the last character read and skips the rest of it.
    void Refuse(const QString& why) {
        const int line = FCharLine;
        Note(line, why, FLines.value(line - 1));
        while (FLine == line && !FEnd)
            Next();
    }

    // "[name]" or "[name \"subsection\"]", the name in lower case.
    void Header() {
        QString name;
        if (!HeaderName(name) || name.isEmpty()) {
            Refuse(
                QStringLiteral("is a section header git refuses (nor are the lines below it up to the next "
                               "section header read)"));
            FNotes.last().Header = true;
            FSkipping = true;
            return;
        }
        StartSection(name);
    }

    bool HeaderName(QString& name) {
        for (;;) {
            const char16_t c = Next();
            if (FEnd)
                return false;
            if (c == u']')
                return true;
            if (IsOneOf(c, kGitBlanks))
                return Subsection(name, c);
            if (!IsGitKeyChar(c) && c != u'.')
                return false;
            name += GitLower(c);
        }
    }

    bool Subsection(QString& name, char16_t c) {
        do {
            if (c == u'\n')
                return false;
            c = Next();
        } while (IsOneOf(c, kGitBlanks));
        if (c != u'"')
            return false;
        name += u'.';
        for (;;) {
            c = Next();
            if (c == u'\n')
                return false;
            if (c == u'"')
                break;
            if (c == u'\\') {
                c = Next();
                if (c == u'\n')
                    return false;
            }
            name += QChar(c);
        }
        return Next() == u']';
    }

    // A key and its value; false when git refuses them.
    bool Entry(char16_t first) {
        const int line = FCharLine;
        QString key(GitLower(first));
        char16_t c;
        for (;;) {
            c = Next();
            if (FEnd || !IsGitKeyChar(c))
                break;
            key += GitLower(c);
        }
        while (c == u' ' || c == u'\t')
            c = Next();
        QString value;
        if (c != u'\n' && (c != u'=' || !Value(value)))
            return false;
        if (TEntry* entry = AddEntry(line, key, FLines.value(line - 1)))
            entry->Value = value;
        return true;
    }

    // The value up to the end of its line: quotes, escapes, comments and
    // continued lines read, blanks outside quotes at its ends dropped.
    bool Value(QString& value) {
        bool quote = false, comment = false;
        int blanks = 0;
        for (;;) {
            char16_t c = Next();
            if (c == u'\n')
                return !quote;
            if (comment)
                continue;
            if (IsOneOf(c, kGitBlanks) && !quote) {
                if (!value.isEmpty())
                    ++blanks;
                continue;
            }
            if (!quote && (c == u';' || c == u'#')) {
                comment = true;
                continue;
            }
            value += QString(blanks, u' ');
            blanks = 0;
            if (c == u'\\') {
                c = Next();
                if (c == u'\n')
                    continue;
                const qsizetype at = QStringView(u"tbn\\\"").indexOf(QChar(c));
                if (at < 0)
                    return false;
                value += QStringView(u"\t\b\n\\\"")[at];
            } else if (c == u'"') {
                quote = !quote;
            } else {
                value += QChar(c);
            }
        }
    }

    const QStringList& FLines;
    const QString FText;
    qsizetype FPos = 0;
    int FLine = 1;      // the line of the next character
    int FCharLine = 1;  // the line of the last character read
    bool FEnd = false;  // the text is read to its end
};

}  // namespace

QList<TSection> ReadGitConfig(const QStringList& lines, QList<TNote>& notes) { return TGitReader(lines, notes).Read(); }

}  // namespace IniText
