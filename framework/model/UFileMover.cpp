#include "framework/model/UFileMover.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool Exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copy into a target that must not exist yet, then remove the source.
bool CopyAndDelete(const QByteArray& src, const QByteArray& dst, QString& error) {
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = ErrnoText(errno);
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        error = ErrnoText(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (!WriteAll(out, buffer, n)) {
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(out) != 0)
        ok = false;
    const int copyErr = errno;
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0 && ok) {
        ok = false;
    }
    ::close(in);
    if (!ok) {
        error = ErrnoText(copyErr ? copyErr : EIO);
        ::unlink(dst.constData());
        return false;
    }
    if (::unlink(src.constData()) != 0) {
        // Keep exactly one file: the source, which we could not remove.
        error = ErrnoText(errno);
        ::unlink(dst.constData());
        return false;
    }
    return true;
}

}  // namespace

bool MoveFileNoReplace(const QString& source, const QString& target, QString& error) {
    error.clear();
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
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
            error = err == EEXIST ? QStringLiteral("the target file exists") : ErrnoText(err);
            return false;
        }
        err = EXDEV;
    }
    if (err == EEXIST) {
        error = QStringLiteral("the target file exists");
        return false;
    }
    if (err != EXDEV) {
        error = ErrnoText(err);
        return false;
    }
    return CopyAndDelete(src, dst, error);
}

bool IsSameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code ec;
    const std::filesystem::path pa(QFile::encodeName(a).toStdString());
    const std::filesystem::path pb(QFile::encodeName(b).toStdString());
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec)) {
        const bool same = std::filesystem::equivalent(pa, pb, ec);
        if (!ec)
            return same;
    }
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
