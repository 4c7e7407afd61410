/*
 * Chooses the rules for a file by its name and reads files without sections as
 * java.util.Properties does. KindOfFile yields a kind, which the table of kinds turns into log
 * text, case rule and quote rule. ReadProperties joins continued lines into one logical line and
 * passes it to SplitEscaped or SplitPlain. Nothing is kept between calls; malformed escapes reach
 * the caller through the notes.
 */
#include "formats/ini/UIniText.h"

#include <QDir>
#include <QFileInfo>

#include "formats/ini/UIniChars.h"

namespace IniText {

namespace {

bool IsBlank(QChar c) { return IsOneOf(c, kJavaBlanks); }

QString WithoutLeadingBlanks(const QString& line) { return StripStart(line, kJavaBlanks).toString(); }

// Reads line[0] unchecked, so the line must not be empty; ReadProperties tests that first.
bool IsPropertiesComment(const QString& line, bool semicolon) {
    return line[0] == u'!' || line[0] == u'#' || (semicolon && line[0] == u';');
}

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // Zero is a valid digit, so -1 marks a character that is none; Unescape tests for >= 0.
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
        // A backslash that is the last character has nothing to escape and is kept as text.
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
    // The key is cut from the raw text and unescaped afterwards, so an escaped separator stays
    // inside it. For "a\=b : c" the key ends at the blank at index 4, the second loop steps over
    // the colon, and the result is "a=b" with the value "c".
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
        // Two backslashes cancel out: after an even run a separator ends the key, after an odd run
        // it belongs to the key.
        backslash = c == u'\\' ? !backslash : false;
    }
    for (; valueStart < line.size(); ++valueStart) {
        const QChar c = line[valueStart];
        if (IsBlank(c))
            continue;
        // One separator at most is skipped between key and value. In "a = =b" the second "="
        // therefore starts the value, which is "=b".
        if (hasSep || (c != u'=' && c != u':'))
            break;
        hasSep = true;
    }
    TEntry e;
    ok = Unescape(QStringView(line).left(keyLen), e.Key);
    // Unescape stands before the && so that the value is filled even when the key was malformed.
    ok = Unescape(QStringView(line).mid(valueStart), e.Value) && ok;
    return e;
}

// Splits a logical line of a file without escapes: at the first "=" or ":",
// else at the first blank.
TEntry SplitPlain(const QString& line) {
    qsizetype sep = 0;
    while (sep < line.size() && line[sep] != u'=' && line[sep] != u':')
        ++sep;
    // "name value" has no "=" or ":", so it splits at the blank, index 4. A line without a blank
    // as well becomes a key with an empty value, since sep + 1 then lies past its end.
    if (sep == line.size()) {
        sep = 0;
        while (sep < line.size() && !IsBlank(line[sep]))
            ++sep;
    }
    return TEntry{line.left(sep).trimmed(), line.mid(sep + 1).trimmed()};
}

// What sets each kind apart, one row a kind.
struct TKindRow {
    TKind Kind;
    const char* Text;
    bool KeepsCase;  // section names that differ only in case stay apart
    bool Dequotes;   // one pair of enclosing quotes goes (Windows' rule)
};

// A new kind needs its own row here; without one RowOf falls back to the first row, the plain INI
// file.
constexpr TKindRow kKinds[] = {
    {TKind::Plain, "a plain INI file", false, true},       {TKind::Systemd, "a systemd unit", true, false},
    {TKind::Git, "a git config file", true, false},        {TKind::Desktop, "a desktop entry", true, false},
    {TKind::Properties, "a properties file", false, true},
};

const TKindRow& RowOf(TKind kind) {
    for (const TKindRow& row : kKinds)
        if (row.Kind == kind)
            return row;
    return kKinds[0];
}

// The kinds a file's suffix chooses.
struct TSuffix {
    const char* Suffix;
    TKind Kind;
};

constexpr TSuffix kSuffixes[] = {
    {".properties", TKind::Properties}, {".service", TKind::Systemd}, {".socket", TKind::Systemd},
    {".timer", TKind::Systemd},         {".mount", TKind::Systemd},   {".automount", TKind::Systemd},
    {".swap", TKind::Systemd},          {".path", TKind::Systemd},    {".slice", TKind::Systemd},
    {".scope", TKind::Systemd},         {".target", TKind::Systemd},  {".network", TKind::Systemd},
    {".netdev", TKind::Systemd},        {".link", TKind::Systemd},    {".gitconfig", TKind::Git},
    {".gitmodules", TKind::Git},        {".desktop", TKind::Desktop}, {".directory", TKind::Desktop},
};

}  // namespace

QList<TEntry> ReadProperties(const QStringList& lines, bool escapes, QList<TNote>& notes) {
    QList<TEntry> entries;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = WithoutLeadingBlanks(lines[i]);
        if (line.isEmpty() || IsPropertiesComment(line, !escapes))
            continue;
        // Taken before the continuation loop moves i on, so that a note names the line where the
        // entry starts, counted from 1.
        const int first = int(i + 1);
        // The test runs again on the joined text, so an entry may span several lines. Joined lines
        // never pass the comment test above: after "a=b\" a line "#c" gives the value "b#c".
        while (EndsWithContinuation(line)) {
            line.chop(1);
            // A continuation on the last line just loses its backslash; the entry is still read.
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

TKind KindOfFile(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    // Suffixes are tried before folders, so "x.service" is a systemd unit even inside a ".git"
    // folder.
    for (const TSuffix& s : kSuffixes)
        if (name.endsWith(QLatin1String(s.Suffix), Qt::CaseInsensitive))
            return s.Kind;
    const QString folder = info.dir().dirName();
    // "config" must be in lower case and counts at any depth below ".git", as in
    // ".git/modules/lib/config"; a folder "git" must hold it directly.
    if (name.compare(QLatin1String("gitconfig"), Qt::CaseInsensitive) == 0 ||
        (name == QLatin1String("config") &&
         (folder == QLatin1String("git") || info.absolutePath().split(u'/').contains(QLatin1String(".git")))))
        return TKind::Git;
    if (name.endsWith(QLatin1String(".conf"), Qt::CaseInsensitive) && folder.endsWith(QLatin1String(".d")))
        return TKind::Systemd;
    return TKind::Plain;
}

QString KindText(TKind kind) { return QLatin1String(RowOf(kind).Text); }

bool SectionNamesKeepCase(TKind kind) { return RowOf(kind).KeepsCase; }

bool DequotesValues(TKind kind) { return RowOf(kind).Dequotes; }

}  // namespace IniText
