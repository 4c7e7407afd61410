#include "platform/USettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <memory>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/src/base/UException.h"
#include "platform/UFileNameBytes.h"
#include "platform/USpecialFolders.h"

namespace {

std::mutex& StoreMutex() {
    static std::mutex m;
    return m;
}
QString& OverrideName() {
    static QString name;
    return name;
}

QString GroupOf(const QString& keyPath) {
    QStringList parts = keyPath.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    static const char* const kProduct[] = {"Software", "Velmorra", "Quorlane"};
    if (parts.size() >= 3) {
        bool product = true;
        for (int i = 0; i < 3; ++i)
            product = product && parts[i].compare(QLatin1String(kProduct[i]), Qt::CaseInsensitive) == 0;
        if (product)
            parts = parts.mid(3);
    }
    return parts.join(u'/');
}

// A text holding the stand-ins of bytes that are not UTF-8 (a file name,
// FileNameBytes) is stored as its bytes, which the file keeps as they are;
// any other text as text.
QVariant Stored(const QString& value) {
    return FileNameBytes::HasStrayBytes(value) ? QVariant(FileNameBytes::Encode(value)) : QVariant(value);
}

QString TextOf(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray ? FileNameBytes::Decode(v.toByteArray()) : v.toString();
}

// Whether the store already holds this text under the name: writing it again
// would rewrite the file (with its lock and a sync to disk) for nothing.
bool Holds(const QSettings& s, const QString& name, const QString& value) {
    const QVariant v = s.value(name);
    const QVariant stored = Stored(value);
    return v.typeId() == stored.typeId() && v == stored;
}

// Saved passwords live in the file: before a write, its folder is made or
// kept private (0700) and the file is made or kept readable by its owner
// alone (0600), so that the replacement QSettings writes takes that mode too.
void MakePrivate(const QString& fileName) {
    const QFileInfo info(fileName);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QDir().mkpath(QFileInfo(info.absolutePath()).absolutePath());
    struct stat st {};
    if (::mkdir(folder.constData(), 0700) != 0 && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(folder.constData(), 0700);
    const QByteArray file = QFile::encodeName(fileName);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;  // the write that follows fails and says so
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

// Writes the changes back to the file, kept private.
void Sync(QSettings& s) {
    MakePrivate(s.fileName());
    s.sync();
}

std::unique_ptr<QSettings> Open(const QString& keyPath) {
    auto s = std::make_unique<QSettings>(SettingsStore::FileName(), QSettings::IniFormat);
    const QString group = GroupOf(keyPath);
    if (!group.isEmpty())
        s->beginGroup(group);
    return s;
}

}  // namespace

namespace SettingsStore {

QString FileName() {
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        if (!OverrideName().isEmpty())
            return OverrideName();
    }
    return SpecialFolders::ConfigLocation() + QStringLiteral("/Velmorra/Quorlane.ini");
}

void SetFileName(const QString& fileName) {
    std::lock_guard<std::mutex> lock(StoreMutex());
    OverrideName() = fileName;
}

bool ValueExists(const QString& keyPath, const QString& name) {
    auto s = Open(keyPath);
    return s->childKeys().contains(name);
}

QString ReadString(const QString& keyPath, const QString& name, const QString& defaultValue) {
    auto s = Open(keyPath);
    const QVariant v = s->value(name);
    return v.isValid() ? TextOf(v) : defaultValue;
}

void WriteString(const QString& keyPath, const QString& name, const QString& value) {
    auto s = Open(keyPath);
    if (Holds(*s, name, value))
        return;
    s->setValue(name, Stored(value));
    Sync(*s);
    if (s->status() != QSettings::NoError)
        throw Exception(QStringLiteral("Failed to set data for '") + name + u'\'');
}

void WriteStrings(const QString& keyPath, const QList<QPair<QString, QString>>& values, const QStringList& removed) {
    auto s = Open(keyPath);
    bool changed = false;
    for (const auto& value : values) {
        if (!Holds(*s, value.first, value.second)) {
            s->setValue(value.first, Stored(value.second));
            changed = true;
        }
    }
    for (const QString& name : removed) {
        if (s->contains(name)) {
            s->remove(name);
            changed = true;
        }
    }
    if (!changed)
        return;
    Sync(*s);
    if (s->status() != QSettings::NoError)
        throw Exception(QStringLiteral("Failed to set data for '") +
                        (values.isEmpty() ? QString() : values.first().first) + u'\'');
}

QStringList ReadStrings(const QString& keyPath, const QStringList& names) {
    auto s = Open(keyPath);
    QStringList values;
    values.reserve(names.size());
    for (const QString& name : names) {
        const QVariant v = s->value(name);
        values.append(v.isValid() ? TextOf(v) : QString());
    }
    return values;
}

QStringList ValueNames(const QString& keyPath) { return Open(keyPath)->childKeys(); }

void DeleteValue(const QString& keyPath, const QString& name) {
    auto s = Open(keyPath);
    s->remove(name);
    Sync(*s);
}

void DeleteKey(const QString& keyPath) {
    auto s = Open(keyPath);
    s->remove(QString());
    Sync(*s);
}

}  // namespace SettingsStore
