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
#include "platform/USafeFile.h"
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
// A settings file reached through symbolic links (a dotfile manager's) is the
// file at their end, which is made private in its place; a link that the
// system would not follow raises EFileError naming it. Why the file is still
// readable by others, empty when it is not: a file of another user is left
// as it is.
QString MakePrivate(const QString& fileName) {
    const QFileInfo info(fileName);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QDir().mkpath(QFileInfo(info.absolutePath()).absolutePath());
    struct stat st {};
    if (::mkdir(folder.constData(), 0700) != 0 && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(folder.constData(), 0700);
    const QByteArray file = QFile::encodeName(WriteTargetOf(fileName));
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return SystemErrorText(errno);  // the write that follows fails and says so
    QString why;
    if (::fstat(fd, &st) != 0)
        why = SystemErrorText(errno);
    else if (st.st_uid != ::geteuid() && (st.st_mode & 077) != 0)
        why = QStringLiteral("it belongs to another user");
    else if ((st.st_mode & 077) != 0 && (::fchmod(fd, st.st_mode & 0700) != 0 || ::fstat(fd, &st) != 0))
        why = SystemErrorText(errno);
    else if ((st.st_mode & 077) != 0)
        why = QStringLiteral("its file system keeps it readable by others");
    ::close(fd);
    return why;
}

// Before the store is changed: the file made private; a link refused on the
// way raises, and so does, for a secret, a file that stays readable by others.
void PrepareWrite(const QString& fileName, bool secret) {
    QString why;
    try {
        why = MakePrivate(fileName);
    } catch (const EFileError& e) {
        throw Exception(e.Message());
    }
    if (secret && !why.isEmpty())
        throw Exception(QStringLiteral("The password is not saved: the settings file \"%1\" cannot be made readable "
                                       "by you alone (%2).")
                            .arg(WriteTargetOf(fileName), why));
}

std::unique_ptr<QSettings> Open(const QString& keyPath) {
    auto s = std::make_unique<QSettings>(SettingsStore::FileName(), QSettings::IniFormat);
    const QString group = GroupOf(keyPath);
    if (!group.isEmpty())
        s->beginGroup(group);
    return s;
}

// Sets one value, the file made private first (for a secret, or refused).
void Write(const QString& keyPath, const QString& name, const QString& value, bool secret) {
    auto s = Open(keyPath);
    if (Holds(*s, name, value))
        return;
    PrepareWrite(s->fileName(), secret);
    s->setValue(name, Stored(value));
    s->sync();
    if (s->status() != QSettings::NoError)
        throw Exception(QStringLiteral("Failed to set data for '") + name + u'\'');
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
    Write(keyPath, name, value, false);
}

void WritePrivateString(const QString& keyPath, const QString& name, const QString& value) {
    Write(keyPath, name, value, !value.isEmpty());
}

void WriteStrings(const QString& keyPath, const QList<QPair<QString, QString>>& values, const QStringList& removed) {
    auto s = Open(keyPath);
    bool changed = false;
    for (const auto& value : values)
        changed = changed || !Holds(*s, value.first, value.second);
    for (const QString& name : removed)
        changed = changed || s->contains(name);
    if (!changed)
        return;
    PrepareWrite(s->fileName(), false);
    for (const auto& value : values)
        s->setValue(value.first, Stored(value.second));
    for (const QString& name : removed)
        s->remove(name);
    s->sync();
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
    PrepareWrite(s->fileName(), false);
    s->remove(name);
    s->sync();
}

void DeleteKey(const QString& keyPath) {
    auto s = Open(keyPath);
    PrepareWrite(s->fileName(), false);
    s->remove(QString());
    s->sync();
}

}  // namespace SettingsStore
