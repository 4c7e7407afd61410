#include "platform/UFileLock.h"

#include "platform/UFileNameBytes.h"
#include "platform/USafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What a lock file holds after its holder's process id.
constexpr char kHolderTag[] = "\nquorlane\n";

// Writes all bytes at the start of the file; 0 or the error number.
int WriteHolder(int fd, const QByteArray& bytes) {
    if (::ftruncate(fd, 0) != 0)
        return errno;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

bool SameFile(int fd, const QByteArray& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
}  // namespace

TFileLock::TResult TFileLock::Fail(int error) {
    FError = error;
    return TResult::Failed;
}

TFileLock::TResult TFileLock::TryLock(const QString& fileName) {
    Unlock();
    FError = 0;
    // Runs that write one file through different links hold one lock.
    FLockFileName = LockFileNameOf(WriteTargetOf(fileName));
    const QByteArray path = FileNameBytes::Encode(FLockFileName);
    // A lock file removed by its holder between our open and flock() locks
    // nothing: open the file of that name again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return Fail(errno == ELOOP ? EEXIST : errno);  // a symbolic link is never followed
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EINTR)
                continue;
            return error == EWOULDBLOCK ? TResult::Busy : Fail(error);
        }
        if (!SameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Fail(EEXIST);
        }
        // Who holds it, as QLockFile writes it: the process id first.
        const int error = WriteHolder(fd, QByteArray::number(qint64(::getpid())) + kHolderTag + '\n');
        if (error != 0) {
            ::unlink(path.constData());
            ::close(fd);
            return Fail(error);
        }
        FHandle = fd;
        return TResult::Locked;
    }
    return Fail(EAGAIN);
}

bool TFileLock::IsLockFile(const QString& path) {
    const int fd = ::open(FileNameBytes::Encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[64];
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n <= 0)
        return false;
    const QByteArray text(head, n);
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    return digits > 0 && text.mid(digits).startsWith(kHolderTag);
}

void TFileLock::Unlock() {
    if (FHandle < 0)
        return;
    // Removed while still held: a process that opened it meanwhile sees it gone and tries again.
    ::unlink(FileNameBytes::Encode(FLockFileName).constData());
    ::close(FHandle);
    FHandle = -1;
}
