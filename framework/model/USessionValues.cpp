#include "framework/model/USessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "framework/core/UException.h"
#include "platform/UAnsiCodePage.h"

namespace {

// Minimal INI text with the private-profile rules the session format relies on.
// Lines keep their original text; only the lines of written keys change.
struct TIniText {
    QStringList Lines;
    bool Utf8 = false;

    static TIniText Load(const QString& fileName) {
        TIniText ini;
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return ini;
        const QByteArray bytes = f.readAll();
        QString text;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            text = QString::fromUtf8(bytes.mid(3));
            ini.Utf8 = true;
        } else {
            QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = dec.decode(bytes);
            if (dec.hasError()) {
                text = AnsiCodePage::Decode(bytes);
            } else {
                for (char c : bytes)
                    if (static_cast<unsigned char>(c) >= 0x80) {
                        ini.Utf8 = true;
                        break;
                    }
            }
        }
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ini.Lines = text.split(QLatin1Char('\n'));
        if (!ini.Lines.isEmpty() && ini.Lines.last().isEmpty())
            ini.Lines.removeLast();
        return ini;
    }

    static bool IsSection(const QString& line, QString* name = nullptr) {
        const QString t = line.trimmed();
        if (!t.startsWith(QLatin1Char('[')))
            return false;
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        if (name)
            *name = t.mid(1, close - 1).trimmed();
        return true;
    }

    // Index of the section header, -1 when absent.
    qsizetype FindSection(const QString& section) const {
        QString name;
        for (qsizetype i = 0; i < Lines.size(); ++i)
            if (IsSection(Lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    static bool SplitKey(const QString& line, QString& key, QString& value) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return false;
        key = line.left(eq).trimmed();
        value = line.mid(eq + 1);
        return !key.isEmpty() && !key.startsWith(QLatin1Char(';'));
    }

    // Index of the key's line within the section starting at sectionLine, -1 when absent.
    qsizetype FindKey(qsizetype sectionLine, const QString& key) const {
        QString k, v;
        for (qsizetype i = sectionLine + 1; i < Lines.size() && !IsSection(Lines[i]); ++i)
            if (SplitKey(Lines[i], k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    bool Read(const QString& section, const QString& key, QString& value) const {
        const qsizetype s = FindSection(section);
        if (s < 0)
            return false;
        const qsizetype i = FindKey(s, key);
        if (i < 0)
            return false;
        QString k;
        SplitKey(Lines[i], k, value);
        value = Unquote(value);
        return true;
    }

    static QString Unquote(const QString& raw) {
        QString value = raw.trimmed();
        if (value.size() >= 2) {
            const QChar q = value.front();
            if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
                value = value.mid(1, value.size() - 2);
        }
        return value;
    }

    void Write(const QString& section, const QString& key, const QString& value) {
        const QString line = key + QLatin1Char('=') + value;
        qsizetype s = FindSection(section);
        if (s < 0) {
            Lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            Lines.append(line);
            return;
        }
        const qsizetype i = FindKey(s, key);
        if (i >= 0) {
            Lines[i] = line;
            return;
        }
        qsizetype end = s + 1;
        while (end < Lines.size() && !IsSection(Lines[end]))
            ++end;
        // Keep blank lines that separate sections after the new key.
        while (end > s + 1 && Lines[end - 1].trimmed().isEmpty())
            --end;
        Lines.insert(end, line);
    }

    bool Save(const QString& fileName) {
        QString text;
        for (const QString& l : Lines)
            text += l + QLatin1String("\r\n");
        QByteArray bytes;
        if (!Utf8) {
            bytes = AnsiCodePage::Encode(text);
            if (AnsiCodePage::Decode(bytes) != text)
                Utf8 = true;  // the code page cannot hold some character
        }
        if (Utf8)
            bytes = text.toUtf8();
        QSaveFile f(fileName);
        f.setDirectWriteFallback(true);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        if (f.write(bytes) != bytes.size())
            return false;
        return f.commit();
    }
};

QString Expanded(const QString& fileName) {
    return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}

}  // namespace

namespace SessionValues {

bool ParseInteger(const QString& text, int& value) {
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = static_cast<int>(t.mid(2).toUInt(&ok, 16));
    else if (t.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)) {
        v = -static_cast<int>(t.mid(3).toUInt(&ok, 16));
    } else
        v = t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

QString LineBreaksToBlanks(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QStringList SplitText(const QString& text, QChar delimiter) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() < 33)
        ++b;
    while (e > b && text[e - 1].unicode() < 33)
        --e;
    return text.mid(b, e - b).split(delimiter);
}

}  // namespace SessionValues

TSessionReader::TSessionReader(const QString& fileName) {
    const TIniText ini = TIniText::Load(Expanded(fileName));
    QString section, key, value;
    QHash<QString, QString>* current = nullptr;
    for (const QString& line : ini.Lines) {
        if (TIniText::IsSection(line, &section)) {
            FSections.append(section);
            current = &FValues[section.toLower()];
            continue;
        }
        if (current && TIniText::SplitKey(line, key, value) && !current->contains(key.toLower()))
            current->insert(key.toLower(), TIniText::Unquote(value));
    }
}

bool TSessionReader::Find(const QString& section, const QString& key, QString& value) const {
    auto s = FValues.constFind(section.toLower());
    if (s == FValues.constEnd())
        return false;
    auto k = s->constFind(key.toLower());
    if (k == s->constEnd())
        return false;
    value = *k;
    return true;
}

bool TSessionReader::ValueExists(const QString& section, const QString& key) const {
    QString v;
    return Find(section, key, v);
}

QString TSessionReader::ReadString(const QString& section, const QString& key, const QString& def) const {
    QString v;
    return Find(section, key, v) ? v : def;
}

int TSessionReader::ReadInteger(const QString& section, const QString& key, int def) const {
    int v = def;
    if (!SessionValues::ParseInteger(ReadString(section, key), v))
        return def;
    return v;
}

bool TSessionReader::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QStringList TSessionReader::ReadList(const QString& section, const QString& key) const {
    const QString v = ReadString(section, key);
    if (v.trimmed().isEmpty())
        return {};
    return SessionValues::SplitText(v, QLatin1Char('|'));
}

QStringList TSessionReader::SectionNames() const { return FSections; }

TSessionWriter::TSessionWriter(const QString& fileName) : FFileName(fileName) {}

void TSessionWriter::WriteString(const QString& section, const QString& key, const QString& value) {
    TIniText ini = TIniText::Load(FFileName);
    ini.Write(section, key, SessionValues::LineBreaksToBlanks(value));
    if (!ini.Save(FFileName))
        throw Exception(QStringLiteral("Cannot write session file ") + FFileName);
}

void TSessionWriter::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TSessionWriter::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSessionWriter::WriteBoolText(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TSessionWriter::WriteList(const QString& section, const QString& key, const QStringList& items) {
    WriteString(section, key, items.join(QLatin1Char('|')));
}
