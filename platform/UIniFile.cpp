/*
 * Reads and edits an INI file as a list of its original lines, so that comments, spacing, order,
 * line breaks and encoding survive an edit. Reading and writing methods first go through Refresh,
 * which reloads the content when the file's stamp has changed. Objects reading the same unchanged
 * file can share one parsed content; an edit therefore goes through Own, which makes a private
 * copy when needed, and then Save, which writes the whole file. Section and key names are compared
 * without regard to case, and the first match wins.
 */
#include "platform/UIniFile.h"

#include <sys/stat.h>

#include <mutex>

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "platform/UAnsiCodePage.h"
#include "platform/USafeFile.h"

namespace {

// The decoding after the file's own mark: a U+FEFF that follows it is text.
constexpr auto kAfterMark = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Removes one pair of matching outer quotes. A lone quote or a mixed pair such as "a' is left as
// it is.
QString Unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// A value occupies one line: line breaks inside it become blanks.
QString OneLine(QString value) {
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

}  // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

// A failed stat gives the default stamp, so a file that stays missing compares equal and is not
// looked up again.
TIniFile::TFileStamp TIniFile::StampOf(const QString& fileName) {
    TFileStamp s;
    struct stat st {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return s;
    s.Exists = true;
    s.Size = st.st_size;
    s.MTimeSec = st.st_mtim.tv_sec;
    s.MTimeNsec = st.st_mtim.tv_nsec;
    // Tells apart a file replaced by another of the same size and times.
    s.Inode = static_cast<std::int64_t>(st.st_ino);
    return s;
}

// Text keeps the line untouched for Save; Kind and Name serve the searches. A line that is neither
// section nor key keeps the default kind.
TIniFile::TLine TIniFile::ParseLine(const QString& text) {
    TLine line;
    line.Text = text;
    const QStringView t = QStringView(text).trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        // An unclosed "[main" is kept as plain text, while "[ main ] x" names the section "main".
        if (close > 0) {
            line.Kind = TLineKind::Section;
            line.Name = t.mid(1, close - 1).trimmed().toString();
        }
        return line;
    }
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    // The first '=' splits the line, so "a = b=c" has the key "a". A line starting with '=' is no
    // key, but "#a=b" is one, named "#a": only ';' starts a comment.
    if (eq > 0) {
        line.Name = t.left(eq).trimmed().toString();
        if (!line.Name.isEmpty())
            line.Kind = TLineKind::Key;
    }
    return line;
}

void TIniFile::Refresh() {
    // Taken before the file is read, so a change during the reading shows up as a different stamp
    // at the next call.
    const TFileStamp stamp = StampOf(FFileName);
    if (FLoaded && stamp == FStamp)
        return;
    FLoaded = true;
    FStamp = stamp;
    if (!stamp.Exists) {
        FContent = std::make_shared<TContent>();
        return;
    }
    // A reading of the same file in the same state that another reader still
    // holds is shared; a file changed since is read again.
    static std::mutex lock;
    // Weak pointers let a content go with its last reader. The key is the name as given, so two
    // spellings of one path are parsed separately.
    static QHash<QString, std::pair<TFileStamp, std::weak_ptr<TContent>>> readings;
    // Held while parsing too, so a second reader of the same file waits and then shares the
    // result.
    std::lock_guard<std::mutex> guard(lock);
    const auto it = readings.constFind(FFileName);
    if (it != readings.constEnd() && it->first == stamp)
        if (std::shared_ptr<TContent> shared = it->second.lock()) {
            FContent = std::move(shared);
            return;
        }
    // Drops entries whose readers are all gone, which keeps the table from growing with every file
    // ever opened.
    for (auto i = readings.begin(); i != readings.end();)
        i = i->second.expired() ? readings.erase(i) : std::next(i);
    FContent = Parse(FFileName);
    readings.insert(FFileName, {stamp, FContent});
}

std::shared_ptr<TIniFile::TContent> TIniFile::Parse(const QString& fileName) {
    auto content = std::make_shared<TContent>();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return content;
    QString text;
    {
        // The inner block frees the raw bytes before the lines are built.
        const QByteArray bytes = f.readAll();
        f.close();
        text = Decode(bytes, content->Encoding);
    }
    // Lines end at CR LF, a lone LF or a lone CR; the first break sets the style.
    bool styleSeen = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        content->Lines.push_back(ParseLine(text.mid(start, i - start)));
        // For "a\r\nb" the break at index 1 is a CR LF: the second character is skipped, start
        // becomes 3, and "b" is added after the loop as a line without a final break.
        const bool crlf = c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n';
        if (!styleSeen) {
            content->LineBreak = crlf ? QStringLiteral("\r\n") : QString(c);
            styleSeen = true;
        }
        if (crlf)
            ++i;
        start = i + 1;
    }
    // Also true for an empty file, so the first lines written to it end with a break.
    content->FinalLineBreak = start == n;
    if (start < n)
        content->Lines.push_back(ParseLine(text.mid(start)));
    return content;
}

QString TIniFile::Decode(const QByteArray& bytes, TEncoding& encoding) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TEncoding::Utf8Bom;
        return FromUtf8Value(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        encoding = le ? TEncoding::Utf16LE : TEncoding::Utf16BE;
        QStringDecoder dec(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, kAfterMark);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    // Without a mark the bytes are tried as UTF-8, which plain ASCII passes. One invalid sequence
    // makes the whole file be read in the ANSI code page.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = dec(bytes);
    encoding = TEncoding::Utf8;
    if (dec.hasError()) {
        encoding = TEncoding::Ansi;
        text = AnsiCodePage::Decode(bytes);
    }
    return text;
}

// Call this before changing anything in FContent, or other readers would see the edit. Line
// indices found earlier stay valid in the copy; references into the old lines do not.
TIniFile::TContent& TIniFile::Own() {
    if (FContent.use_count() > 1)
        FContent = std::make_shared<TContent>(*FContent);
    return *FContent;
}

void TIniFile::Save() {
    const TContent& c = *FContent;
    QString text;
    for (size_t i = 0; i < c.Lines.size(); ++i) {
        text += c.Lines[i].Text;
        // The last line gets a break only if the file had one. All breaks are written in the style
        // of the first, so a file with mixed breaks becomes uniform.
        if (i + 1 < c.Lines.size() || c.FinalLineBreak)
            text += c.LineBreak;
    }
    QByteArray bytes;
    bool widened = false;
    switch (c.Encoding) {
    case TEncoding::Utf8: bytes = text.toUtf8(); break;
    case TEncoding::Utf8Bom: bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); break;
    case TEncoding::Utf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        bytes = QByteArray("\xFF\xFE") + QByteArray(enc(text));
        break;
    }
    case TEncoding::Utf16BE: {
        QStringEncoder enc(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        bytes = QByteArray("\xFE\xFF") + QByteArray(enc(text));
        break;
    }
    case TEncoding::Ansi: {
        // A character the code page cannot hold would become '?': the file is
        // then written as UTF-8 after its mark, which every reader here knows.
        TCodePageEncoder encoder(AnsiCodePage::Name());
        if (encoder.Append(text, bytes) >= 0) {
            widened = true;
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        }
        break;
    }
    }
    if (FFileName.isEmpty())
        throw Exception(QStringLiteral("Unable to write to ") + FFileName);
    try {
        WriteFileSafely(FFileName, bytes);
    } catch (const EFileError& e) {
        // Rethrown with the same error code but with this file's name in the message.
        throw EFileError(FFileName, e.Error(),
                         QStringLiteral("Unable to write to ") + FFileName + QStringLiteral(": ") + e.Reason());
    }
    // Done only after the write succeeded, so later saves keep to the encoding now on disk.
    if (widened)
        Own().Encoding = TEncoding::Utf8Bom;
    // Takes the new state as known, so the next Refresh does not parse what was just written.
    FStamp = StampOf(FFileName);
}

// Returns the header's line index, or -1. When a section is repeated, reads and writes use the
// first one.
qsizetype TIniFile::FindSection(const QString& section) const {
    const QString name = section.trimmed();
    for (size_t i = 0; i < Lines().size(); ++i)
        if (Lines()[i].Kind == TLineKind::Section && SameName(Lines()[i].Name, name))
            return qsizetype(i);
    return -1;
}

// Gives the index just past the section: the next header, or the number of lines for the last
// section.
qsizetype TIniFile::SectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < qsizetype(Lines().size()) && Lines()[size_t(i)].Kind != TLineKind::Section)
        ++i;
    return i;
}

qsizetype TIniFile::FindKey(qsizetype header, const QString& key) const {
    const QString name = key.trimmed();
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (Lines()[size_t(i)].Kind == TLineKind::Key && SameName(Lines()[size_t(i)].Name, name))
            return i;
    return -1;
}

bool TIniFile::FindRawValue(const QString& section, const QString& key, QString& value) {
    Refresh();
    const qsizetype header = FindSection(section);
    if (header < 0)
        return false;
    const qsizetype i = FindKey(header, key);
    if (i < 0)
        return false;
    const QString& text = Lines()[size_t(i)].Text;
    // Cuts at the first '=', as ParseLine does, so " a = b=c " gives "b=c". Quotes are still on.
    value = QStringView(text).mid(text.indexOf(u'=') + 1).trimmed().toString();
    return true;
}

// A key with an empty value gives an empty string and not the default. The default is returned as
// passed, without unquoting.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    QString value;
    if (!FindRawValue(section, key, value))
        return defaultValue;
    return Unquote(value);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Refresh();
    const QString keyName = key.trimmed();
    TLine line;
    // A replaced line is rebuilt from the arguments: writing 2 to "key" over "Key = 1" leaves
    // "key=2".
    line.Text = keyName + u'=' + OneLine(value);
    line.Kind = TLineKind::Key;
    line.Name = keyName;
    const qsizetype header = FindSection(section);
    if (header < 0) {
        TLine head;
        head.Text = u'[' + section.trimmed() + u']';
        head.Kind = TLineKind::Section;
        head.Name = section.trimmed();
        std::vector<TLine>& lines = Own().Lines;
        lines.push_back(head);
        lines.push_back(line);
    } else if (const qsizetype at = FindKey(header, keyName); at >= 0) {
        Own().Lines[size_t(at)] = line;
    } else {
        // After the section's last line that is not blank.
        qsizetype pos = SectionEnd(header);
        // Keeps the blank lines that separate sections below the new key: with the header at 0, a
        // key at 1, a blank at 2 and the next header at 3, pos goes from 3 to 2. It stops right
        // after the header.
        while (pos > header + 1 && Lines()[size_t(pos - 1)].Text.trimmed().isEmpty())
            --pos;
        std::vector<TLine>& lines = Own().Lines;
        lines.insert(lines.begin() + pos, line);
    }
    Save();
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) {
    const QString text = ReadString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    // Hexadecimal goes through an unsigned number, so "0xFFFFFFFF" gives -1. Text that is not
    // wholly a number, such as "12abc", or that overflows gives the default.
    int value;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = int(text.mid(2).toUInt(&ok, 16));
    else if (text.startsWith(u'$'))
        value = int(text.mid(1).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) {
    // Any number but 0 is true. A word such as "yes" does not parse and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Lists keys in file order, with a repeated key appearing each time.
QStringList TIniFile::ReadSection(const QString& section) {
    Refresh();
    QStringList keys;
    const qsizetype header = FindSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (Lines()[size_t(i)].Kind == TLineKind::Key)
            keys << Lines()[size_t(i)].Name;
    return keys;
}

QStringList TIniFile::ReadSections() {
    Refresh();
    QStringList names;
    // A repeated section is listed once, in its first spelling.
    for (const TLine& line : Lines())
        if (line.Kind == TLineKind::Section && !names.contains(line.Name, Qt::CaseInsensitive))
            names << line.Name;
    return names;
}

// A section that has a header but no keys counts as absent.
bool TIniFile::SectionExists(const QString& section) { return !ReadSection(section).isEmpty(); }

bool TIniFile::ValueExists(const QString& section, const QString& key) {
    QString value;
    return FindRawValue(section, key, value);
}

void TIniFile::EraseSection(const QString& section) {
    Refresh();
    bool changed = false;
    // Removes each section of this name with its comments and blank lines. The search starts over
    // after an erase because the indices have moved, and the file is saved once at the end.
    for (qsizetype header = FindSection(section); header >= 0; header = FindSection(section)) {
        const qsizetype end = SectionEnd(header);
        std::vector<TLine>& lines = Own().Lines;
        lines.erase(lines.begin() + header, lines.begin() + end);
        changed = true;
    }
    if (changed)
        Save();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    Refresh();
    const qsizetype header = FindSection(section);
    if (header < 0)
        return;
    const qsizetype i = FindKey(header, key);
    if (i < 0)
        return;
    std::vector<TLine>& lines = Own().Lines;
    // Takes out the first match only; a repeated key further down then becomes the one that is
    // read.
    lines.erase(lines.begin() + i);
    Save();
}

// The encoding as found on the last load, or UTF-8 with its mark after a save that had to widen an
// ANSI file.
TIniFile::TEncoding TIniFile::Encoding() {
    Refresh();
    return FContent->Encoding;
}
