#pragma once
#include <QString>

#include "platform/UFileLock.h"

// Takes the lock that every run writing fileName holds while it writes it
// (TFileLock). Raises ESharingViolation ("… is being written by another run.")
// when another run holds it, and EFileError with the system's reason when the
// lock file can not be made.
void LockTargetFile(TFileLock& lock, const QString& fileName);
