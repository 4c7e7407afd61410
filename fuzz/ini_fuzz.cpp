// Reads arbitrary bytes as an INI file with both INI readers: the source
// reader, under a name of each kind (every section it lists once opens, with
// one value per column) and the settings file (a key written reads back,
// every other key keeps its value).
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "common/src/base/UException.h"
#include "formats/ini/UIniReader.h"
#include "formats/ini/UIniText.h"
#include "platform/UIniFile.h"

namespace {

void ReadAsSource(const QString& path) {
    TIniReader r;
    try {
        r.InitFile(path);
    } catch (const Exception&) {
        return;  // an empty file
    }
    const QStringList names = r.ReadSectionNames();
    const Qt::CaseSensitivity cs =
        IniText::SectionNamesKeepCase(IniText::KindOfFile(path)) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype i = 0; i < names.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (names[i].compare(names[j], cs) == 0)
                std::abort();  // a section listed twice
    for (qsizetype i = 0; i < names.size() && i < 16; ++i) {
        if (names[i].isEmpty())
            std::abort();  // an empty name would choose "Default"
        r.SetSection(names[i]);
        try {
            r.Open();
        } catch (const Exception&) {
            std::abort();  // a listed section that does not open
        }
        if (r.GetTotalRows() != 1 || r.GetColumnCount() != r.EntryLines().size())
            std::abort();
        while (r.HasMore()) {
            r.Next();
            for (int c = 0; c < r.GetColumnCount(); ++c)
                r.GetColumnValue(c);
        }
        r.Close();
    }
}

// Section -> key -> value, as a fresh settings file reads them (keys in lower case).
QHash<QString, QHash<QString, QString>> ReadSettings(const QString& path) {
    TIniFile ini(path);
    QHash<QString, QHash<QString, QString>> all;
    for (const QString& section : ini.ReadSections()) {
        auto& keys = all[section.toLower()];
        for (const QString& key : ini.ReadSection(section))
            if (!keys.contains(key.toLower()))
                keys.insert(key.toLower(), ini.ReadString(section, key, QStringLiteral("\x01missing")));
    }
    return all;
}

void WriteSetting(const QString& path, uint8_t choice) {
    auto before = ReadSettings(path);
    QString section = QStringLiteral("Fuzz");
    const QStringList sections = TIniFile(path).ReadSections();
    if (!sections.isEmpty() && choice % 3 != 0)
        section = sections[choice % sections.size()];
    const QString key = choice & 0x80 ? QStringLiteral("Key") : QStringLiteral("NewKey");
    const QString value = QStringLiteral("written value");
    TIniFile(path).WriteString(section, key, value);
    if (TIniFile(path).ReadString(section, key, QString()) != value)
        std::abort();  // the written key does not read back
    auto after = ReadSettings(path);
    before[section.toLower()].insert(key.toLower(), value);
    if (before[section.toLower()] != after[section.toLower()])
        std::abort();  // a key of the written section changed or went missing
    before.remove(section.toLower());
    after.remove(section.toLower());
    if (before != after)
        std::abort();  // another section changed
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16)
        return 0;
    // The name chooses the rules the file is read by.
    static const char* const kSuffixes[] = {".ini", ".properties", ".service", ".gitconfig", ".desktop"};
    static const QString base = QDir::tempPath() + QStringLiteral("/ini_fuzz_") + QString::number(::getpid());
    const QString path = base + QLatin1String(kSuffixes[(data[0] >> 3) % 5]);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    file.close();
    ReadAsSource(path);
    try {
        WriteSetting(path, data[0]);
    } catch (const Exception&) {
        std::abort();  // the folder is writable: a write must not fail
    }
    return 0;
}
