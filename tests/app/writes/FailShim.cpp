// A preloaded library that makes the file system under one folder misbehave
// for the program it is loaded into, so that every failure of a write can be
// tried on a real run without mounting anything.
//
// It counts the calls that change files below QL_SHIM_DIR (write, pwrite,
// writev, copy_file_range, sendfile, fsync, fdatasync, the close of a
// descriptor open for writing, rename and link onto a name there) and, as the
// environment asks:
//   QL_SHIM_TRACE=<file>   appends "<family> <path>" for each counted call;
//   QL_SHIM_FAIL_AT=<n>    fails the n-th counted call (1-based) with
//   QL_SHIM_ERRNO=<e>      (default ENOSPC); with
//   QL_SHIM_STICKY=1       every later data write there fails the same way,
//                          as on a disk that stays full;
//   QL_SHIM_SHORT=1        a failing write first writes half its bytes and
//                          returns that count, as a write that fills the disk;
//   QL_SHIM_GATE=<path> and QL_SHIM_GATE_AT=<n>: before the n-th counted
//                          call, creates "<path>.reached" and waits until
//                          "<path>.go" exists (at most a minute).
// A failed close still closes the descriptor, as the kernel does.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class TFamily { Write, Sync, Close, Rename, Link };

const char* FamilyName(TFamily f) {
    switch (f) {
    case TFamily::Write: return "write";
    case TFamily::Sync: return "fsync";
    case TFamily::Close: return "close";
    case TFamily::Rename: return "rename";
    case TFamily::Link: return "link";
    }
    return "?";
}

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using OpenFn = int (*)(const char*, int, ...);

ssize_t RealWrite(int fd, const void* data, size_t size) {
    static const auto real = Real<WriteFn>("write");
    return real(fd, data, size);
}

int RealClose(int fd) {
    static const auto real = Real<CloseFn>("close");
    return real(fd);
}

bool Flag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) == 1;
}

struct TConfig {
    char Dir[4096] = {};
    size_t DirLength = 0;
    const char* Trace = nullptr;
    long FailAt = 0;
    int Error = ENOSPC;
    bool Sticky = false;
    bool Short = false;
    const char* Gate = nullptr;
    long GateAt = 0;

    TConfig() {
        if (const char* dir = std::getenv("QL_SHIM_DIR")) {
            std::snprintf(Dir, sizeof Dir, "%s/", dir);
            DirLength = std::strlen(Dir);
        }
        Trace = std::getenv("QL_SHIM_TRACE");
        if (const char* n = std::getenv("QL_SHIM_FAIL_AT"))
            FailAt = std::atol(n);
        if (const char* e = std::getenv("QL_SHIM_ERRNO"))
            Error = std::atoi(e);
        Sticky = Flag("QL_SHIM_STICKY");
        Short = Flag("QL_SHIM_SHORT");
        Gate = std::getenv("QL_SHIM_GATE");
        if (const char* n = std::getenv("QL_SHIM_GATE_AT"))
            GateAt = std::atol(n);
    }
};

const TConfig& Config() {
    static const TConfig config;
    return config;
}

std::atomic<long> gCount{0};
std::atomic<bool> gFailed{false};

bool Below(const char* path) {
    const TConfig& c = Config();
    return c.DirLength > 0 && path && std::strncmp(path, c.Dir, c.DirLength) == 0;
}

// The path of an open descriptor, into buffer; false when it is none below the folder.
bool PathOf(int fd, char* buffer, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, buffer, size - 1);
    if (n <= 0)
        return false;
    buffer[n] = 0;
    return Below(buffer);
}

void AppendTrace(TFamily family, const char* path) {
    const char* trace = Config().Trace;
    if (!trace)
        return;
    static const auto realOpen = Real<OpenFn>("open");
    const int fd = realOpen(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[4200];
    const int n = std::snprintf(line, sizeof line, "%s %s\n", FamilyName(family), path);
    RealWrite(fd, line, size_t(n < int(sizeof line) ? n : int(sizeof line) - 1));
    RealClose(fd);
}

bool Exists(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0;
}

void WaitAtGate() {
    const char* gate = Config().Gate;
    char reached[4200], go[4200];
    std::snprintf(reached, sizeof reached, "%s.reached", gate);
    std::snprintf(go, sizeof go, "%s.go", gate);
    static const auto realOpen = Real<OpenFn>("open");
    const int fd = realOpen(reached, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        RealClose(fd);
    const timespec pause{0, 2 * 1000 * 1000};
    for (int i = 0; i < 30000 && !Exists(go); ++i)
        nanosleep(&pause, nullptr);
}

// Counts a call on path; true when it is to fail (errno is then set).
bool Counted(TFamily family, const char* path) {
    if (!Below(path))
        return false;
    const long n = ++gCount;
    AppendTrace(family, path);
    const TConfig& c = Config();
    if (c.Gate && n == c.GateAt)
        WaitAtGate();
    const bool fail = n == c.FailAt || (c.Sticky && gFailed.load() && family == TFamily::Write);
    if (!fail)
        return false;
    gFailed = true;
    errno = c.Error;
    return true;
}

bool CountedFd(TFamily family, int fd) {
    char path[4096];
    return PathOf(fd, path, sizeof path) && Counted(family, path);
}

// A write that is to fail: with QL_SHIM_SHORT, the first failing one writes
// half its bytes and reports them; else -1 with errno set.
ssize_t FailedWrite(int fd, const void* data, size_t size) {
    static std::atomic<bool> shortDone{false};
    if (!Config().Short || size < 2 || shortDone.exchange(true))
        return -1;
    const int error = errno;
    const ssize_t n = RealWrite(fd, data, size / 2);
    errno = error;
    return n > 0 ? n : -1;
}

// A path relative to a folder descriptor, made absolute for the check.
const char* AbsoluteAt(int dirFd, const char* path, char* buffer, size_t size) {
    if (!path || path[0] == '/')
        return path;
    char base[4096];
    if (dirFd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return path;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0)
            return path;
        base[n] = 0;
    }
    std::snprintf(buffer, size, "%s/%s", base, path);
    return buffer;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    if (CountedFd(TFamily::Write, fd))
        return FailedWrite(fd, data, size);
    return RealWrite(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (CountedFd(TFamily::Write, fd))
        return -1;
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (CountedFd(TFamily::Write, fd))
        return -1;
    return real(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    static const auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (CountedFd(TFamily::Write, fd))
        return -1;
    return real(fd, parts, count);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size, unsigned flags) {
    static const auto real = Real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    if (CountedFd(TFamily::Write, out))
        return -1;
    return real(in, inOffset, out, outOffset, size, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size) {
    static const auto real = Real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    if (CountedFd(TFamily::Write, out))
        return -1;
    return real(out, in, offset, size);
}

ssize_t sendfile64(int out, int in, off64_t* offset, size_t size) {
    static const auto real = Real<ssize_t (*)(int, int, off64_t*, size_t)>("sendfile64");
    if (CountedFd(TFamily::Write, out))
        return -1;
    return real(out, in, offset, size);
}

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    if (CountedFd(TFamily::Sync, fd))
        return -1;
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    if (CountedFd(TFamily::Sync, fd))
        return -1;
    return real(fd);
}

int close(int fd) {
    // Only a descriptor open for writing can lose data at its close.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && CountedFd(TFamily::Close, fd)) {
        const int error = errno;
        RealClose(fd);
        errno = error;
        return -1;
    }
    return RealClose(fd);
}

int rename(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    char b[4200];
    if (Counted(TFamily::Rename, AbsoluteAt(AT_FDCWD, to, b, sizeof b)))
        return -1;
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    char b[4200];
    if (Counted(TFamily::Rename, AbsoluteAt(toDir, to, b, sizeof b)))
        return -1;
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    char b[4200];
    if (Counted(TFamily::Rename, AbsoluteAt(toDir, to, b, sizeof b)))
        return -1;
    return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    char b[4200];
    if (Counted(TFamily::Link, AbsoluteAt(AT_FDCWD, to, b, sizeof b)))
        return -1;
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    char b[4200];
    if (Counted(TFamily::Link, AbsoluteAt(toDir, to, b, sizeof b)))
        return -1;
    return real(fromDir, from, toDir, to, flags);
}

}  // extern "C"
