// The line readers of files with sections: plain INI files, systemd units and
// desktop entries, each by the rules of the program that reads it.
#include "formats/ini/UIniChars.h"
#include "formats/ini/UIniLineReader.h"
#include "formats/ini/UIniText.h"

namespace IniText {

namespace {

qsizetype IndentOf(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return i;
}

// Plain INI files, as Windows' profile functions and configparser read them.
class TPlainReader : public TLineReaderBase {
public:
    using TLineReaderBase::TLineReaderBase;

    void Take(int number, const QString& raw) {
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty()) {
            if (FEntry)
                ++FBlanks;
            return;
        }
        if (trimmed[0] == u';' || trimmed[0] == u'#')
            return;
        const qsizetype indent = IndentOf(raw);
        if (FEntry && indent > FIndent) {
            FEntry->Value += QString(FBlanks + 1, u'\n') + trimmed;
            FBlanks = 0;
            return;
        }
        Finish();
        FIndent = indent;
        if (trimmed[0] == u'[')
            Header(number, trimmed, raw);
        else
            StartEntry(number, trimmed, raw);
    }

    void Finish() {
        if (FEntry)
            FEntry->Value = FEntry->Value.trimmed();
        FEntry = nullptr;
        FBlanks = 0;
    }

private:
    // "[" up to the last "]" of the line, as both readers take it.
    void Header(int number, const QString& trimmed, const QString& raw) {
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close < 0) {
            Note(number, QStringLiteral("is neither a section header nor an entry"), raw);
            return;
        }
        StartSection(trimmed.mid(1, close - 1).trimmed());
        const QString rest = trimmed.mid(close + 1).trimmed();
        if (!rest.isEmpty() && rest[0] != u';' && rest[0] != u'#')
            FNotes.append(
                TNote{number, QStringLiteral("holds text after its section header, which is not read: ") + raw});
    }

    void StartEntry(int number, const QString& trimmed, const QString& raw) {
        qsizetype sep = 0;
        while (sep < trimmed.size() && trimmed[sep] != u'=' && trimmed[sep] != u':')
            ++sep;
        const QString key = trimmed.left(sep).trimmed();
        if (key.isEmpty()) {
            Note(number, QStringLiteral("has no key"), raw);
            return;
        }
        // An entry that stands in no section is read to its end all the same,
        // so that its continuation lines stay with it.
        FEntry = AddEntry(number, key, raw);
        if (!FEntry)
            FEntry = &FOrphan;
        FEntry->Value = sep < trimmed.size() ? trimmed.mid(sep + 1).trimmed() : QString();
    }

    TEntry FOrphan;            // an entry in no section, read and left out
    TEntry* FEntry = nullptr;  // the entry whose value further lines may continue
    qsizetype FIndent = 0;     // the indent of the entry's first line
    int FBlanks = 0;           // blank lines since the entry's last line
};

// systemd's unit files: a last backslash joins the next line with a blank in
// its place, comment lines inside a continuation are skipped.
class TSystemdReader : public TLineReaderBase {
public:
    using TLineReaderBase::TLineReaderBase;

    void Take(int number, const QString& raw) {
        const QStringView lead = StripStart(raw, kSystemdBlanks);
        if (!lead.isEmpty() && (lead[0] == u'#' || lead[0] == u';'))
            return;
        if (FJoined.isNull())
            FFirst = number;
        QString text = FJoined.isNull() ? raw : FJoined + raw;
        if (EndsWithContinuation(text)) {
            text.back() = u' ';
            FJoined = text;
            return;
        }
        FJoined = QString();
        Line(FFirst, text);
    }

    void Finish() {
        if (!FJoined.isNull())
            Line(FFirst, FJoined);
        FJoined = QString();
    }

private:
    void Line(int number, const QString& text) {
        const QStringView line = Strip(text, kSystemdBlanks);
        if (line.isEmpty())
            return;
        if (line.startsWith(u'[')) {
            Header(number, line);
            return;
        }
        const qsizetype sep = line.indexOf(u'=');
        if (sep < 0) {
            Note(number, QStringLiteral("has no \"=\""), line);
            return;
        }
        const QStringView key = Strip(line.left(sep), kSystemdBlanks);
        if (key.isEmpty()) {
            Note(number, QStringLiteral("has no key"), line);
            return;
        }
        if (TEntry* entry = AddEntry(number, key.toString(), line))
            entry->Value = Strip(line.mid(sep + 1), kSystemdBlanks).toString();
    }

    // The whole line "[name]"; a name holding a control character, a quote or
    // a backslash is refused.
    void Header(int number, QStringView line) {
        if (!line.endsWith(u']')) {
            BadHeader(number, QStringLiteral("is no section header systemd reads (it does not end in \"]\")"), line);
            return;
        }
        const QStringView name = line.mid(1, line.size() - 2);
        for (const QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'\'' || c == u'\\') {
                BadHeader(
                    number,
                    QStringLiteral("is no section header systemd reads (its name holds \"") + c + QStringLiteral("\")"),
                    line);
                return;
            }
        StartSection(name.trimmed().toString());
    }

    QString FJoined;  // the lines joined so far, null when none waits
    int FFirst = 0;   // the number of the first of them
};

// Desktop entries, as GLib's key file reader reads them.
class TDesktopReader : public TLineReaderBase {
public:
    using TLineReaderBase::TLineReaderBase;

    void Take(int number, const QString& raw) {
        const QStringView line = StripStart(raw, kGlibBlanks);
        if (line.isEmpty() || line[0] == u'#')
            return;
        if (IsGroupLine(line)) {
            Group(number, line);
            return;
        }
        const qsizetype sep = line.indexOf(u'=');
        if (sep <= 0) {
            Note(number, QStringLiteral("is neither a section header nor an entry"), line);
            return;
        }
        const QStringView key = StripEnd(line.left(sep), kGlibBlanks);
        if (!IsKeyName(key)) {
            Note(number, QStringLiteral("has a key GLib does not read"), line);
            return;
        }
        TEntry* entry = AddEntry(number, key.toString(), line);
        if (entry && !Unescape(StripStart(line.mid(sep + 1), kGlibBlanks), entry->Value))
            FNotes.append(TNote{
                number, QStringLiteral("holds an escape GLib does not read, kept as written: ") + line.toString()});
    }

    void Finish() {}

private:
    // "[", no "]" before the closing one, then nothing but blanks and tabs.
    static bool IsGroupLine(QStringView line) {
        if (!line.startsWith(u'['))
            return false;
        const qsizetype close = line.indexOf(u']');
        return close > 0 && StripStart(line.mid(close + 1), u" \t").isEmpty();
    }

    void Group(int number, QStringView line) {
        const QStringView name = line.mid(1, line.indexOf(u']') - 1);
        bool ok = !name.isEmpty();
        for (const QChar c : name)
            ok = ok && c != u'[' && c.unicode() >= 0x20 && c.unicode() != 0x7f;
        if (!ok) {
            BadHeader(number, QStringLiteral("is no group header GLib reads"), line);
            return;
        }
        StartSection(name.trimmed().toString());
    }

    // A name without "=", "[" or "]" and without blanks at its ends, maybe
    // followed by a locale in brackets ("Name[de_DE.UTF-8@euro]").
    static bool IsKeyName(QStringView key) {
        qsizetype q = 0;
        while (q < key.size() && key[q] != u'[' && key[q] != u']')
            ++q;
        if (q == 0 || key[0] == u' ' || key[q - 1] == u' ')
            return false;
        if (q == key.size())
            return true;
        if (key[q] != u'[')
            return false;
        for (++q; q < key.size() && (key[q].isLetterOrNumber() || QStringView(u"-_.@").contains(key[q])); ++q) {
        }
        return q + 1 == key.size() && key[q] == u']';
    }

    // GLib's escapes; false (the text kept as written) at any other escape
    // or a backslash at the end.
    static bool Unescape(QStringView text, QString& out) {
        out.clear();
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\\') {
                out += text[i];
                continue;
            }
            const qsizetype at = i + 1 < text.size() ? QStringView(u"sntr\\").indexOf(text[i + 1]) : -1;
            if (at < 0) {
                out = text.toString();
                return false;
            }
            out += QStringView(u" \n\t\r\\")[at];
            ++i;
        }
        return true;
    }
};

template <class TReader>
QList<TSection> ReadLines(const QStringList& lines, QList<TNote>& notes) {
    TReader reader(notes);
    for (qsizetype i = 0; i < lines.size(); ++i)
        reader.Take(int(i + 1), lines[i]);
    reader.Finish();
    return reader.TakeSections();
}

}  // namespace

QList<TSection> ReadSections(const QStringList& lines, TKind kind, QList<TNote>& notes) {
    switch (kind) {
    case TKind::Systemd: return ReadLines<TSystemdReader>(lines, notes);
    case TKind::Desktop: return ReadLines<TDesktopReader>(lines, notes);
    case TKind::Git: return ReadGitConfig(lines, notes);
    case TKind::Plain:
    case TKind::Properties: break;
    }
    return ReadLines<TPlainReader>(lines, notes);
}

}  // namespace IniText
