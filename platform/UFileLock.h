#pragma once
#include <QString>

// An advisory lock that at most one process holds on a file name: the lock file
// "<file>.lock" beside it (beside the file a symbolic link names), held with flock() while it is open and removed when
// the lock is given up. A lock left by a process that ended is free again, as
// the kernel releases flock() locks with the process. A lock file that Qt's
// QLockFile holds counts as held, since QLockFile also takes flock().
class TFileLock {
public:
    enum class TResult {
        Locked,  // this object holds the lock
        Busy,    // another process holds it
        Failed,  // the lock file can not be made: Error() says why
    };

    TFileLock() = default;
    ~TFileLock() { Unlock(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Takes the lock on fileName without waiting; a lock held already is given up first.
    TResult TryLock(const QString& fileName);
    // Removes the lock file and releases the lock; nothing when none is held.
    void Unlock();

    bool IsLocked() const { return FHandle >= 0; }
    // The lock file of the last TryLock.
    const QString& LockFileName() const { return FLockFileName; }
    // The system's error number of a failed TryLock.
    int Error() const { return FError; }

    static QString LockFileNameOf(const QString& fileName) { return fileName + QStringLiteral(".lock"); }
    // Whether the file at path is a lock file that a run of this program made
    // (whatever run: one that ended without removing it too), by what it holds.
    static bool IsLockFile(const QString& path);

private:
    TResult Fail(int error);

    int FHandle = -1;
    int FError = 0;
    QString FLockFileName;
};
