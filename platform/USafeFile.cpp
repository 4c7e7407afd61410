#include "platform/USafeFile.h"

#include "platform/UFileNameBytes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void Raise(const QString& what, const QString& fileName, int error) {
    throw EFileError(fileName, error,
                     what + QStringLiteral(" \"") + fileName + QStringLiteral("\": ") + SystemErrorText(error));
}

// Writes all bytes; returns 0 or the error number.
int WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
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

// Copies into a target that must not exist yet, then removes the source.
bool CopyAndDelete(const QByteArray& src, const QByteArray& dst, QString& error) {
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        error = SystemErrorText(errno);
        ::close(in);
        return false;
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
    if (err != 0) {
        error = SystemErrorText(err);
        ::unlink(dst.constData());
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

}  // namespace

QString EFileError::Reason() const { return SystemErrorText(FError); }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

unsigned NewFileMode() {
    static const unsigned mask = ReadUmask();
    return 0666 & ~mask;
}

void WriteFileSafely(const QString& fileName, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        Raise(QStringLiteral("Cannot create a file beside"), fileName, errno);
    int err = WriteAll(fd, bytes.constData(), bytes.size());
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // mkstemp makes the file private: give it the mode of the file it replaces.
    struct stat old {};
    if (err == 0 && ::fchmod(fd, ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode()) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (err == 0 && ::rename(temp.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        Raise(QStringLiteral("Cannot write file"), fileName, err);
    }
}

void AppendToFile(const QString& fileName, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        Raise(QStringLiteral("Cannot open file"), fileName, errno);
    const int err = WriteAll(fd, bytes.constData(), bytes.size());
    if (err != 0) {
        ::close(fd);
        Raise(QStringLiteral("Cannot write file"), fileName, err);
    }
    if (::close(fd) != 0)
        Raise(QStringLiteral("Cannot write file"), fileName, errno);
}

void OpenForWriting(const QString& fileName) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        Raise(QStringLiteral("Cannot open file"), fileName, errno);
    ::close(fd);
}

void TakeModeOf(const QString& fileName, const QString& model) {
    struct stat st {};
    const unsigned mode = ::stat(QFile::encodeName(model).constData(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    if (::chmod(QFile::encodeName(fileName).constData(), mode) != 0)
        Raise(QStringLiteral("Cannot set the mode of file"), fileName, errno);
}

void ReplaceFile(const QString& source, const QString& target) {
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        Raise(QStringLiteral("Cannot write file"), target, errno);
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
