#include "formats/ini/UIniText.h"

namespace IniText {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\f'; }

qsizetype IndentOf(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return i;
}

QString WithoutLeadingBlanks(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    return line.mid(i);
}

// The text ends with an odd number of backslashes: the last one continues the line.
bool EndsWithContinuation(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = text.size() - 1; i >= 0 && text[i] == u'\\'; --i)
        ++n;
    return n % 2 == 1;
}

bool IsComment(const QString& trimmed, bool semicolon) {
    if (trimmed.isEmpty())
        return false;
    const QChar c = trimmed[0];
    return c == u'#' || (semicolon && c == u';');
}

// A section header line: "[name]", then nothing but blanks or a comment.
bool IsHeader(const QString& trimmed, QString& name) {
    if (!trimmed.startsWith(u'['))
        return false;
    for (qsizetype close = trimmed.indexOf(u']'); close > 0; close = trimmed.indexOf(u']', close + 1)) {
        const QString rest = trimmed.mid(close + 1).trimmed();
        if (rest.isEmpty() || IsComment(rest, true)) {
            name = trimmed.mid(1, close - 1).trimmed();
            return true;
        }
    }
    return false;
}

// Reads the lines of a file with sections, one line at a time.
class TSectionReader {
public:
    explicit TSectionReader(QList<TNote>& notes) : FNotes(notes) {}

    void Take(int number, const QString& raw) {
        if (FBackslash) {
            Continue(raw);
            return;
        }
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty()) {
            if (FEntry)
                ++FBlanks;
            return;
        }
        if (IsComment(trimmed, true))
            return;
        const qsizetype indent = IndentOf(raw);
        if (FEntry && indent > FIndent) {
            FEntry->Value += QString(FBlanks + 1, u'\n');
            FBlanks = 0;
            Continue(trimmed);
            return;
        }
        Finish();
        FIndent = indent;
        QString name;
        if (IsHeader(trimmed, name)) {
            FSections.append(TSection{name, {}});
            return;
        }
        if (trimmed.startsWith(u'[')) {
            Note(number, QStringLiteral("is neither a section header nor an entry"), raw);
            return;
        }
        StartEntry(number, trimmed, raw);
    }

    QList<TSection> Result() {
        Finish();
        return std::move(FSections);
    }

private:
    void StartEntry(int number, const QString& trimmed, const QString& raw) {
        qsizetype sep = 0;
        while (sep < trimmed.size() && trimmed[sep] != u'=' && trimmed[sep] != u':')
            ++sep;
        const QString key = trimmed.left(sep).trimmed();
        if (key.isEmpty()) {
            Note(number, QStringLiteral("has no key"), raw);
            return;
        }
        if (FSections.isEmpty()) {
            // Read to the entry's end so that its continuation lines stay with it.
            Note(number, QStringLiteral("stands before the first section"), raw);
            FOrphan = TEntry{};
            FEntry = &FOrphan;
        } else {
            FSections.last().Entries.append(TEntry{key, QString()});
            FEntry = &FSections.last().Entries.last();
        }
        Continue(sep < trimmed.size() ? trimmed.mid(sep + 1).trimmed() : QString());
    }

    // Adds text to the entry's value; a last unescaped backslash takes the next line.
    void Continue(const QString& text) {
        QStringView part(text);
        FBackslash = EndsWithContinuation(part);
        if (FBackslash)
            part.chop(1);
        FEntry->Value += part;
    }

    void Finish() {
        if (FEntry)
            FEntry->Value = FEntry->Value.trimmed();
        FEntry = nullptr;
        FBlanks = 0;
        FBackslash = false;
    }

    void Note(int number, const QString& why, const QString& raw) {
        FNotes.append(TNote{number, why + QStringLiteral(" and is not read: ") + raw});
    }

    QList<TNote>& FNotes;
    QList<TSection> FSections;
    TEntry FOrphan;            // an entry before the first section, read and left out
    TEntry* FEntry = nullptr;  // the entry whose value further lines may continue
    qsizetype FIndent = 0;     // the indent of the entry's first line
    int FBlanks = 0;           // blank lines since the entry's last line
    bool FBackslash = false;   // the last line ended with a continuing backslash
};

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Java's escapes: \t \n \r \f, \uXXXX, and any other character after a
// backslash stands for itself. False when a "\u" is not followed by four hex
// digits; that escape is kept as written.
bool Unescape(QStringView text, QString& out) {
    bool ok = true;
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar c = text[++i];
        if (c == u'u') {
            int code = 0;
            qsizetype k = 1;
            for (; k <= 4 && i + k < text.size() && HexValue(text[i + k]) >= 0; ++k)
                code = code * 16 + HexValue(text[i + k]);
            if (k <= 4) {
                ok = false;
                out += u'\\';
                out += c;
                continue;
            }
            out += QChar(char16_t(code));
            i += 4;
            continue;
        }
        switch (c.unicode()) {
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u'f': out += u'\f'; break;
        default: out += c;
        }
    }
    return ok;
}

// Splits a logical line of a ".properties" file as Java does.
TEntry SplitEscaped(const QString& line, bool& ok) {
    qsizetype keyLen = 0;
    qsizetype valueStart = line.size();
    bool hasSep = false;
    bool backslash = false;
    for (; keyLen < line.size(); ++keyLen) {
        const QChar c = line[keyLen];
        if ((c == u'=' || c == u':') && !backslash) {
            valueStart = keyLen + 1;
            hasSep = true;
            break;
        }
        if (IsBlank(c) && !backslash) {
            valueStart = keyLen + 1;
            break;
        }
        backslash = c == u'\\' ? !backslash : false;
    }
    for (; valueStart < line.size(); ++valueStart) {
        const QChar c = line[valueStart];
        if (IsBlank(c))
            continue;
        if (hasSep || (c != u'=' && c != u':'))
            break;
        hasSep = true;
    }
    TEntry e;
    ok = Unescape(QStringView(line).left(keyLen), e.Key);
    ok = Unescape(QStringView(line).mid(valueStart), e.Value) && ok;
    return e;
}

// Splits a logical line of a file without escapes: at the first "=" or ":",
// else at the first blank.
TEntry SplitPlain(const QString& line) {
    qsizetype sep = 0;
    while (sep < line.size() && line[sep] != u'=' && line[sep] != u':')
        ++sep;
    if (sep == line.size()) {
        sep = 0;
        while (sep < line.size() && !IsBlank(line[sep]))
            ++sep;
    }
    return TEntry{line.left(sep).trimmed(), line.mid(sep + 1).trimmed()};
}

}  // namespace

QList<TSection> ReadSections(const QStringList& lines, QList<TNote>& notes) {
    TSectionReader reader(notes);
    for (qsizetype i = 0; i < lines.size(); ++i)
        reader.Take(int(i + 1), lines[i]);
    return reader.Result();
}

QList<TEntry> ReadProperties(const QStringList& lines, bool escapes, QList<TNote>& notes) {
    QList<TEntry> entries;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = WithoutLeadingBlanks(lines[i]);
        if (line.isEmpty() || line[0] == u'!' || IsComment(line, !escapes))
            continue;
        const int first = int(i + 1);
        while (EndsWithContinuation(line)) {
            line.chop(1);
            if (i + 1 == lines.size())
                break;
            line += WithoutLeadingBlanks(lines[++i]);
        }
        if (!escapes) {
            entries.append(SplitPlain(line));
            continue;
        }
        bool ok = true;
        entries.append(SplitEscaped(line, ok));
        if (!ok)
            notes.append(TNote{first, QStringLiteral("holds a malformed \\uxxxx escape, kept as written: ") + line});
    }
    return entries;
}

}  // namespace IniText
