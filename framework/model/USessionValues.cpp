/*
 * Turns the values of session files into INI text and back. A reader asks one TMyIniFile, opened
 * on the expanded path, and parses integers and lists from the text it gives. The writer's value
 * methods meet in WriteString, which notes the key, quotes the value where needed and puts the
 * file's name into write errors. The notes go to the innermost living TSessionKeyRecord through
 * one static pointer, so RemoveReplaced has to run after the keys are written and before that
 * record is destroyed.
 */
#include "framework/model/USessionValues.h"

#include <QFileInfo>
#include <algorithm>

#include "common/src/base/UException.h"
#include "framework/core/UMyIniFile.h"
#include "framework/core/UStringUtil.h"
#include "platform/UIniFile.h"
#include "platform/USafeFile.h"

namespace {
// An empty name stays empty instead of being resolved against the current directory.
QString Expanded(const QString& fileName) {
    return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}
}  // namespace

QString SessionValueText(const QString& text) { return LineBreaksToBlanks(text); }

QString SessionStoredText(const QString& text) {
    QString value = SessionValueText(text);
    // The size test keeps a lone quote character from counting as a pair. A value that is itself
    // enclosed gets a second pair, so the one pair taken off on reading leaves its own quotes in
    // place.
    const bool enclosed =
        value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (enclosed || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace())))
        value = u'"' + value + u'"';
    return value;
}

// FFileName is declared before FIni in the class, so it is already expanded when the INI object is
// made from it.
TSessionReader::TSessionReader(const QString& fileName)
    : FFileName(Expanded(fileName)), FIni(std::make_unique<TMyIniFile>(FFileName)) {}

// Defined here because the unique_ptr needs the complete TMyIniFile to delete it.
TSessionReader::~TSessionReader() = default;

bool TSessionReader::ValueExists(const QString& section, const QString& key) const {
    return FIni->ValueExists(section, key);
}

QString TSessionReader::ReadString(const QString& section, const QString& key, const QString& def) const {
    return FIni->ReadString(section, key, def);
}

int TSessionReader::ReadInteger(const QString& section, const QString& key, int def, int min, int max) const {
    const QString text = ReadString(section, key);
    // Blank text counts as a missing key; def is returned without a check against min and max.
    if (text.trimmed().isEmpty())
        return def;
    return SessionInteger(text, key, FFileName, min, max);
}

int SessionInteger(const QString& text, const QString& key, const QString& fileName, int min, int max) {
    const QString t = text.trimmed();
    const QString where = QStringLiteral(" in session file \"") + fileName + QStringLiteral("\".");
    // A sign is skipped for decimals alone: "-12" passes, while "-0x10" and "$-1" fail the digit
    // test below.
    const bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || t.startsWith(QLatin1Char('$'));
    QStringView body = QStringView(t).mid(hex ? (t.startsWith(QLatin1Char('$')) ? 1 : 2) : 0);
    if (!hex && (body.startsWith(u'-') || body.startsWith(u'+')))
        body = body.mid(1);
    const auto isDigit = [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    // Checking each character first refuses what Qt's own parsing might let through, such as a
    // second "0x" after the prefix.
    if (body.isEmpty() || !std::all_of(body.begin(), body.end(), isDigit))
        throw Exception(QStringLiteral("'") + LogSafeText(text) +
                        QStringLiteral("' is not a valid integer value for ") + key + where);
    bool ok = false;
    qlonglong value = 0;
    if (hex) {
        // Hexadecimal is the bit pattern of a 32-bit integer.
        const qulonglong u = body.toULongLong(&ok, 16);
        // 0xFFFFFFFF becomes -1 and $80000000 becomes -2147483648; a larger pattern fails. The
        // range test then sees the signed value, so 0xFFFFFFFF is refused where min is 1.
        ok = ok && u <= 0xFFFFFFFFull;
        value = qlonglong(qint32(quint32(u)));
    } else {
        // Parsing in 64 bits lets 3000000000 fail the range test below instead of wrapping; a
        // number too long even for that clears ok.
        value = t.toLongLong(&ok, 10);
    }
    if (!ok || value < min || value > max)
        throw Exception(key + QLatin1Char(' ') + LogSafeText(t) + QStringLiteral(" is not between ") +
                        QString::number(min) + QStringLiteral(" and ") + QString::number(max) + where);
    return int(value);
}

bool TSessionReader::ReadBool(const QString& section, const QString& key, bool def) const {
    return FIni->ReadBool(section, key, def);
}

QString TSessionReader::ReadListText(const QString& section, const QString& key, bool itemsQuoted) const {
    QString raw;
    // The raw text is read because its quotes decide what follows.
    if (!FIni->FindRawValue(section, key, raw))
        return QString();
    const bool enclosed = raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') && raw.back() == raw.front();
    if (!enclosed)
        return raw;
    const QString inside = raw.mid(1, raw.size() - 2);
    // The outer pair comes off only if the writer would have added it. For "a","b" the inside is
    // a","b, which needs no quoting, so the text stays whole; for ""a","b"" the inside is itself
    // enclosed, so the outer pair goes.
    if (itemsQuoted && raw.front() == u'"' && SessionStoredText(inside) != raw)
        return raw;
    return inside;
}

QStringList TSessionReader::ReadList(const QString& section, const QString& key) const {
    // The value is trimmed already, unless quotes kept its blanks for the items.
    const QString v = ReadListText(section, key, false);
    // Splitting an empty text would give one empty item instead of none. Otherwise empty items are
    // kept: a||b gives three.
    if (v.trimmed().isEmpty())
        return {};
    return v.split(QLatin1Char('|'));
}

QStringList TSessionReader::SectionNames() const { return FIni->ReadSections(); }

TSessionWriter::TSessionWriter(const QString& fileName) : FIni(std::make_unique<TIniFile>(fileName)) {}

TSessionWriter::~TSessionWriter() = default;

void TSessionWriter::WriteString(const QString& section, const QString& key, const QString& value) {
    // Noted before the write, so the key counts as written even when the write raises.
    TSessionKeyRecord::NoteWritten(section, key);
    try {
        FIni->WriteString(section, key, SessionStoredText(value));
    } catch (const EFileError& e) {
        // The file error keeps its code and reason here; the handler below can give only the
        // file's name.
        throw EFileError(
            FIni->FileName(), e.Error(),
            QStringLiteral("Cannot write session file ") + FIni->FileName() + QStringLiteral(": ") + e.Reason());
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Cannot write session file ") + FIni->FileName());
    }
}

void TSessionWriter::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TSessionWriter::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString BoolToStr(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

void TSessionWriter::WriteBoolText(const QString& section, const QString& key, bool value) {
    WriteString(section, key, BoolToStr(value));
}

void TSessionWriter::WriteList(const QString& section, const QString& key, const QStringList& items) {
    // An empty list becomes an empty value, which ReadList gives back as an empty list.
    WriteString(section, key, items.join(QLatin1Char('|')));
}

void TSessionWriter::NoteReplaced(const QString& section, const QString& key) {
    TSessionKeyRecord::NoteReplaced(section, key);
}

namespace {
// Section and key as one text; names compare without case, as the file's do.
QString RecordName(const QString& section, const QString& key) {
    // A line feed cannot occur inside a name read from an INI line, so it separates the two parts
    // without ambiguity.
    return section.toLower() + QLatin1Char('\n') + key.toLower();
}
}  // namespace

// Records nest: a new one remembers the current one and takes its place until its destructor puts
// it back, so they must be destroyed in reverse order of creation.
TSessionKeyRecord::TSessionKeyRecord() : FOuter(Current()) { Current() = this; }

TSessionKeyRecord::~TSessionKeyRecord() { Current() = FOuter; }

TSessionKeyRecord*& TSessionKeyRecord::Current() {
    static TSessionKeyRecord* current = nullptr;
    return current;
}

void TSessionKeyRecord::NoteWritten(const QString& section, const QString& key) {
    if (Current())
        Current()->FWritten.append(RecordName(section, key));
}

void TSessionKeyRecord::NoteReplaced(const QString& section, const QString& key) {
    if (Current() && !Current()->FReplaced.contains(RecordName(section, key)))
        Current()->FReplaced.append(RecordName(section, key));
}

void TSessionKeyRecord::RemoveReplaced(const QString& fileName) const {
    TIniFile ini(fileName);
    for (const QString& name : FReplaced) {
        // A key that is both replaced and written in this save is still in use and stays.
        if (FWritten.contains(name))
            continue;
        const QString section = name.section(QLatin1Char('\n'), 0, 0);
        // Both parts are in lower case, which the file's lookup without case accepts.
        const QString key = name.section(QLatin1Char('\n'), 1);
        // The first of two equal keys is the one read: take out every one.
        while (ini.ValueExists(section, key))
            ini.DeleteKey(section, key);
    }
}

bool BooleanFromText(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    // Integers are tried first, so "-1" and "2" are true and "0" is false; empty text matches no
    // form and raises.
    const int v = t.toInt(&ok);
    if (ok)
        return v != 0;
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid boolean value"));
}

QString ReadDestEncoding(const TSessionReader& r, const QString& section) {
    const QString encoding = r.ReadString(section, QStringLiteral("Encoding"));
    // An empty Encoding counts as absent. UseUnicode then decides: "-1" gives Unicode, and a
    // missing key gives ANSI through the default "0".
    if (!encoding.isEmpty())
        return encoding;
    return BooleanFromText(r.ReadString(section, QStringLiteral("UseUnicode"), QStringLiteral("0")))
               ? QStringLiteral("Unicode")
               : QStringLiteral("ANSI");
}

QString InSessionFile(const QString& sessionFile) {
    // Either result ends the sentence, so the message before it must not bring its own full stop.
    return sessionFile.isEmpty() ? QStringLiteral(".")
                                 : QStringLiteral(" in session file \"") + sessionFile + QStringLiteral("\".");
}
