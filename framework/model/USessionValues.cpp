#include "framework/model/USessionValues.h"

#include <QFileInfo>

#include "common/src/base/UException.h"
#include "framework/core/UMyIniFile.h"
#include "framework/core/UStringUtil.h"
#include "platform/UIniFile.h"

namespace {
QString Expanded(const QString& fileName) {
    return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}
}  // namespace

QString SessionValueText(const QString& text) { return LineBreaksToBlanks(text); }

TSessionReader::TSessionReader(const QString& fileName) : FIni(std::make_unique<TMyIniFile>(Expanded(fileName))) {}

TSessionReader::~TSessionReader() = default;

bool TSessionReader::ValueExists(const QString& section, const QString& key) const {
    return FIni->ValueExists(section, key);
}

QString TSessionReader::ReadString(const QString& section, const QString& key, const QString& def) const {
    return FIni->ReadString(section, key, def);
}

int TSessionReader::ReadInteger(const QString& section, const QString& key, int def) const {
    return FIni->ReadInteger(section, key, def);
}

bool TSessionReader::ReadBool(const QString& section, const QString& key, bool def) const {
    return FIni->ReadBool(section, key, def);
}

QStringList TSessionReader::ReadList(const QString& section, const QString& key) const {
    const QString v = ReadString(section, key);
    if (v.trimmed().isEmpty())
        return {};
    QStringList items;
    SplitText(v, QStringLiteral("|"), items);
    return items;
}

QStringList TSessionReader::SectionNames() const { return FIni->ReadSections(); }

TSessionWriter::TSessionWriter(const QString& fileName) : FIni(std::make_unique<TIniFile>(fileName)) {}

TSessionWriter::~TSessionWriter() = default;

void TSessionWriter::WriteString(const QString& section, const QString& key, const QString& value) {
    try {
        FIni->WriteString(section, key, SessionValueText(value));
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

void TSessionWriter::WriteBoolText(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TSessionWriter::WriteList(const QString& section, const QString& key, const QStringList& items) {
    WriteString(section, key, items.join(QLatin1Char('|')));
}

bool BooleanFromText(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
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
    if (!encoding.isEmpty())
        return encoding;
    return BooleanFromText(r.ReadString(section, QStringLiteral("UseUnicode"), QStringLiteral("0")))
               ? QStringLiteral("Unicode")
               : QStringLiteral("ANSI");
}
