#include "platform/USafeFile.h"

#include "platform/UFileLock.h"
#include "platform/UFileNameBytes.h"
#include "platform/UStopSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void Raise(const QString& what, const QString& fileName, int error) {
    throw EFileError(fileName, error,
                     what + QStringLiteral(" \"") + fileName + QStringLiteral("\": ") + SystemErrorText(error));
}

// Writes all bytes; returns 0 or the error number, and in written how many
// bytes went out before the failure.
int WriteAll(int fd, const char* data, qsizetype size, qsizetype* written = nullptr) {
    if (written)
        *written = 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
        if (written)
            *written += n;
    }
    return 0;
}

bool Exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

unsigned ReadUmask() {
    // The mask is read, never set: setting it to learn it would change it for
    // every thread for a moment.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mask & 0777;
            }
        }
    }
    return 022;
}

// Copies a file into a new target, created exclusively with the source's
// mode and times; 0 or the error number, with no target left on failure.
int CopyInto(const QByteArray& src, const QByteArray& dst) {
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        err = WriteAll(out, buffer, n);
        if (err != 0)
            break;
    }
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    if (err == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0 && err == 0)
        err = errno ? errno : EIO;
    ::close(in);
    if (err != 0)
        ::unlink(dst.constData());
    return err;
}

// Copies into a target that must not exist yet, then removes the source.
bool CopyAndDelete(const QByteArray& src, const QByteArray& dst, QString& error) {
    if (const int err = CopyInto(src, dst); err != 0) {
        error = SystemErrorText(err);
        return false;
    }
    if (::unlink(src.constData()) != 0) {
        // Keep exactly one file: the source, which could not be removed.
        error = SystemErrorText(errno);
        ::unlink(dst.constData());
        return false;
    }
    return true;
}

[[noreturn]] void RaiseBackup(const QString& fileName, int error) {
    throw EBackupError(
        fileName, error,
        QStringLiteral("Can not make the backup \"%1.bak\" of \"%1\": %2").arg(fileName, SystemErrorText(error)));
}

// Renames source over the file; with backup, an existing file becomes
// "<file>.bak" (hard-linked to "<file>.bak.part" first, or copied where the
// file system has no links), an older backup giving way only at the end. On
// failure the file and an older backup are as they were and source is left.
void ReplaceKeepingBackup(const QByteArray& source, const QString& fileName, bool backup) {
    const QByteArray target = FileNameBytes::Encode(fileName);
    const QByteArray part = target + ".bak.part";
    bool backedUp = false;
    if (backup && Exists(target)) {
        ::unlink(part.constData());
        int error = ::link(target.constData(), part.constData()) == 0 ? 0 : errno;
        if (error == EPERM || error == EXDEV || error == ENOTSUP || error == EMLINK)
            error = CopyInto(target, part);
        if (error != 0)
            RaiseBackup(fileName, error);
        backedUp = true;
    }
    if (::rename(source.constData(), target.constData()) != 0) {
        const int error = errno;
        if (backedUp)
            ::unlink(part.constData());
        Raise(QStringLiteral("Cannot write file"), fileName, error);
    }
    if (backedUp && ::rename(part.constData(), (target + ".bak").constData()) != 0) {
        // Without its backup the old file goes back in its place.
        const int error = errno;
        if (::rename(part.constData(), target.constData()) != 0)
            ::unlink(part.constData());
        RaiseBackup(fileName, error);
    }
}

// The temporary file beside a target: its name and a dot in front, short
// enough for the file system however long the target's name is.
QByteArray TempTemplate(const QString& fileName) {
    const QFileInfo info(fileName);
    const QByteArray name = FileNameBytes::Encode(info.fileName());
    const QByteArray folder = FileNameBytes::Encode(info.absolutePath());
    return folder + (name.size() <= 200 ? "/." + name : QByteArray("/.quorlane")) + ".XXXXXX";
}

}  // namespace

// The temporary file of a replacement as a device: unbuffered and seekable,
// it remembers the first write that failed, which no later success undoes.
class TFileDevice : public QIODevice {
public:
    explicit TFileDevice(int handle) : FHandle(handle) { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override {
        struct stat st {};
        return ::fstat(FHandle, &st) == 0 ? qint64(st.st_size) : 0;
    }
    bool seek(qint64 pos) override {
        if (::lseek(FHandle, off_t(pos), SEEK_SET) < 0) {
            Note(errno);
            return false;
        }
        return QIODevice::seek(pos);
    }
    // The error number of the first write that failed; 0 when none did.
    int Error() const { return FError; }

protected:
    qint64 readData(char* data, qint64 size) override {
        ssize_t n = 0;
        do
            n = ::read(FHandle, data, size_t(size));
        while (n < 0 && errno == EINTR);
        return n;
    }
    qint64 writeData(const char* data, qint64 size) override {
        if (const int error = WriteAll(FHandle, data, size); error != 0) {
            Note(error);
            errno = error;
            return -1;
        }
        return size;
    }

private:
    void Note(int error) {
        if (FError == 0)
            FError = error ? error : EIO;
    }
    int FHandle;
    int FError = 0;
};

QString EFileError::Reason() const { return SystemErrorText(FError); }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

unsigned NewFileMode() {
    static const unsigned mask = ReadUmask();
    return 0666 & ~mask;
}

void TFileReplacement::Fail(const QString& what, int error) {
    Cancel();
    Raise(what, FFileName, error);
}

bool MayFollowLink(const QString& link) {
    struct stat st {};
    struct stat folder {};
    if (::lstat(FileNameBytes::Encode(link).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    if (::stat(FileNameBytes::Encode(QFileInfo(link).absolutePath()).constData(), &folder) != 0)
        return true;  // following it fails on its own
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

void CheckLinkToFollow(const QString& link) {
    if (!MayFollowLink(link))
        throw EFileError(link, EACCES,
                         QStringLiteral("Cannot write file \"%1\": it is a symbolic link of another user in a folder "
                                        "that every user may write to (sticky), which is not followed")
                             .arg(link));
}

QString RefusedLinkText(const QString& link) {
    return QStringLiteral("the symbolic link \"") + link +
           QStringLiteral(
               "\" on its way belongs to another user, in a folder that every user may write to "
               "(sticky), and is not followed");
}

void CheckLinksOnTheWay(const QString& fileName) {
    QByteArray start = FileNameBytes::Encode(fileName);
    if (!start.startsWith('/'))
        start = FileNameBytes::Encode(QDir::currentPath()) + '/' + start;
    // The parts still to look up, and the folder reached so far: "" is the
    // root, and it never holds a link.
    std::deque<QByteArray> parts;
    for (const QByteArray& part : start.split('/'))
        parts.push_back(part);
    QByteArray folder;
    int links = 0;
    while (!parts.empty()) {
        const QByteArray part = parts.front();
        parts.pop_front();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            folder.truncate(qMax<qsizetype>(0, folder.lastIndexOf('/')));
            continue;
        }
        const QByteArray path = folder + '/' + part;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return;  // nothing after a missing part is a link
        if (!S_ISLNK(st.st_mode)) {
            folder = path;
            continue;
        }
        const QString link = FileNameBytes::Decode(path);
        if (parts.empty())
            CheckLinkToFollow(link);  // the end of the path
        else if (!MayFollowLink(link))
            throw EFileError(
                link, EACCES,
                QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\": ") + RefusedLinkText(link));
        QByteArray target(qsizetype(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        // A loop, or a link that changes meanwhile: the write itself fails and says so.
        if (n <= 0 || n >= target.size() || ++links > 40)
            return;
        target.truncate(n);
        if (target.startsWith('/'))
            folder.clear();
        const QList<QByteArray> inner = target.split('/');
        parts.insert(parts.begin(), inner.begin(), inner.end());
    }
}

QString WriteTargetOf(const QString& fileName) {
    CheckLinksOnTheWay(fileName);
    QString path = fileName;
    // As many links as the system follows in one path.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            return path;
        CheckLinkToFollow(path);
        path = target;
    }
    return path;  // a loop of links: writing it fails and says so
}

TFileReplacement::TFileReplacement(QString fileName) : FFileName(WriteTargetOf(fileName)) {}

TFileReplacement::~TFileReplacement() { Cancel(); }

QIODevice& TFileReplacement::Device() {
    if (!FDevice)
        Raise(QStringLiteral("Cannot write file"), FFileName, EBADF);
    return *FDevice;
}

void TFileReplacement::Open() {
    Cancel();
    FTempName = TempTemplate(FFileName);
    FHandle = ::mkstemp(FTempName.data());
    if (FHandle < 0) {
        const int error = errno;
        FTempName.clear();
        Raise(QStringLiteral("Cannot create file"), FFileName, error);
    }
    ::fcntl(FHandle, F_SETFD, FD_CLOEXEC);
    FDevice = std::make_unique<TFileDevice>(FHandle);
    FSignalSlot = StopSignals::KeepTemporary(FTempName);
}

void TFileReplacement::Write(const char* data, qsizetype size) {
    if (Device().write(data, size) != size)
        Fail(QStringLiteral("Cannot write file"), FDevice->Error());
}

void TFileReplacement::Commit(bool backup) {
    if (FHandle < 0)
        Raise(QStringLiteral("Cannot write file"), FFileName, EBADF);
    if (FDevice->Error() != 0)
        Fail(QStringLiteral("Cannot write file"), FDevice->Error());
    FDevice.reset();
    int error = ::fsync(FHandle) != 0 ? errno : 0;
    // mkstemp makes the file private: it gets the mode of the file it replaces.
    struct stat old {};
    if (error == 0 &&
        ::fchmod(FHandle, ::stat(FileNameBytes::Encode(FFileName).constData(), &old) == 0 ? (old.st_mode & 07777)
                                                                                          : NewFileMode()) != 0)
        error = errno;
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error != 0)
        Fail(QStringLiteral("Cannot write file"), error);
    ReplaceKeepingBackup(FTempName, FFileName, backup);  // Cancel removes what is left
    FTempName.clear();
    StopSignals::ForgetTemporary(std::exchange(FSignalSlot, -1));
}

void TFileReplacement::Cancel() {
    FDevice.reset();
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (!FTempName.isEmpty()) {
        ::unlink(FTempName.constData());
        FTempName.clear();
    }
    StopSignals::ForgetTemporary(std::exchange(FSignalSlot, -1));
}

bool IsProgramTemporary(const QString& name) {
    static const QString program = QStringLiteral(".quorlane");
    return name.startsWith(program) && name.size() > program.size() &&
           QStringView(u"._-").contains(name[program.size()]);
}

QStringList TargetsOfHelperFile(const QString& name) {
    QStringList targets;
    for (const QString& suffix :
         {QStringLiteral(".bak"), QStringLiteral(".bak.part"), TFileLock::LockFileNameOf(QString())})
        if (name.size() > suffix.size() && name.endsWith(suffix))
            targets << name.chopped(suffix.size());
    // TempTemplate's name, its XXXXXX made letters and digits by mkstemp.
    const qsizetype stem = name.size() - 7;
    if (stem > 1 && name.startsWith(QLatin1Char('.')) && name[stem] == QLatin1Char('.')) {
        const QStringView random = QStringView(name).last(6);
        if (std::all_of(random.begin(), random.end(),
                        [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); }))
            targets << name.mid(1, stem - 1);
    }
    return targets;
}

QString WriteTempBeside(const QString& fileName, const QByteArray& bytes) {
    CheckLinksOnTheWay(fileName);
    QByteArray temp = TempTemplate(fileName);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        Raise(QStringLiteral("Cannot create file"), fileName, errno);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    int err = WriteAll(fd, bytes.constData(), bytes.size());
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (err != 0) {
        ::unlink(temp.constData());
        Raise(QStringLiteral("Cannot write file"), fileName, err);
    }
    return FileNameBytes::Decode(temp);
}

void WriteFileSafely(const QString& fileName, const QByteArray& bytes, bool backup) {
    TFileReplacement file(fileName);
    file.Open();
    file.Write(bytes.constData(), bytes.size());
    file.Commit(backup);
}

void AppendToFile(const QString& fileName, const QByteArray& bytes) {
    // Links, at the end and on the way, are followed only where WriteTargetOf follows them.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    const int fd = ::open(FileNameBytes::Encode(WriteTargetOf(fileName)).constData(), flags, 0644);
    if (fd < 0)
        Raise(QStringLiteral("Cannot open file"), fileName, errno);
    qsizetype written = 0;
    const int err = WriteAll(fd, bytes.constData(), bytes.size(), &written);
    if (err != 0) {
        // A part written before the disk filled up goes again, unless another
        // writer has appended since.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        struct stat st {};
        if (written > 0 && end >= written && ::fstat(fd, &st) == 0 && st.st_size == end)
            static_cast<void>(::ftruncate(fd, end - written));
        ::close(fd);
        Raise(QStringLiteral("Cannot write file"), fileName, err);
    }
    if (::close(fd) != 0)
        Raise(QStringLiteral("Cannot write file"), fileName, errno);
}

void OpenForWriting(const QString& fileName) {
    const int fd = ::open(FileNameBytes::Encode(fileName).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        Raise(QStringLiteral("Cannot open file"), fileName, errno);
    ::close(fd);
}

void TakeModeOf(const QString& fileName, const QString& model) {
    struct stat st {};
    const unsigned mode =
        ::stat(FileNameBytes::Encode(model).constData(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    if (::chmod(FileNameBytes::Encode(fileName).constData(), mode) != 0)
        Raise(QStringLiteral("Cannot set the mode of file"), fileName, errno);
}

void ReplaceFile(const QString& source, const QString& target, bool backup) {
    ReplaceKeepingBackup(FileNameBytes::Encode(source), WriteTargetOf(target), backup);
}

void CopyToBackup(const QString& fileName) {
    if (!QFileInfo::exists(fileName))
        return;
    const QString bak = fileName + QStringLiteral(".bak");
    const QString part = bak + QStringLiteral(".part");
    const auto fail = [&] {
        return Exception(QStringLiteral("Can not make the backup \"%1\" of \"%2\"").arg(bak, fileName));
    };
    QFile::remove(part);
    if (!QFile::copy(fileName, part))
        throw fail();
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(bak).toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        throw fail();
    }
}

bool MoveToBackup(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString bak = fileName + QStringLiteral(".bak");
    if (QFileInfo::exists(bak) || QFileInfo(bak).isSymLink())
        QFile::remove(bak);
    if (QFile::rename(fileName, bak))
        return true;
    if (!QFileInfo::exists(bak) && QFile::copy(fileName, bak))
        return false;
    throw Exception(QStringLiteral("Can not back up file \"") + fileName + QStringLiteral("\" to \"") + bak +
                    QStringLiteral("\""));
}

void RestoreBackup(const QString& fileName) {
    if (!QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
        QFile::rename(fileName + QStringLiteral(".bak"), fileName);
}

bool MoveFileNoReplace(const QString& source, const QString& target, QString& error) {
    error.clear();
    // Byte-exact, also for a name that is not UTF-8.
    const QByteArray src = FileNameBytes::Encode(source);
    const QByteArray dst = FileNameBytes::Encode(target);
    if (Exists(dst)) {
        error = QStringLiteral("the target file exists");
        return false;
    }
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // A file system without the no-replace rename: a hard link refuses an
        // existing target as well.
        if (::link(src.constData(), dst.constData()) == 0) {
            ::unlink(src.constData());
            return true;
        }
        err = errno;
        if (err != EXDEV && err != EPERM && err != ENOTSUP) {
            error = err == EEXIST ? QStringLiteral("the target file exists") : SystemErrorText(err);
            return false;
        }
        err = EXDEV;
    }
    if (err == EEXIST) {
        error = QStringLiteral("the target file exists");
        return false;
    }
    if (err != EXDEV) {
        error = SystemErrorText(err);
        return false;
    }
    return CopyAndDelete(src, dst, error);
}
