/*
 * Makes one attempt to take the lock and turns its outcome into a plain return or one of two
 * exceptions, so a caller that gets control back holds the lock.
 */
#include "framework/engine/UTargetLock.h"

#include "framework/engine/USharingViolation.h"
#include "platform/USafeFile.h"

void LockTargetFile(TFileLock& lock, const QString& fileName) {
    switch (lock.TryLock(fileName)) {
    case TFileLock::TResult::Locked: return;
    case TFileLock::TResult::Busy:
        throw ESharingViolation(QStringLiteral("The file \"") + fileName +
                                QStringLiteral("\" is being written by another run."));
    case TFileLock::TResult::Failed: break;
    }
    // Reached only for Failed; the error names the lock file, not the target.
    throw EFileError(lock.LockFileName(), lock.Error(),
                     QStringLiteral("Cannot create the lock file \"") + lock.LockFileName() + QStringLiteral("\": ") +
                         SystemErrorText(lock.Error()));
}
