#pragma once
#include <QByteArray>
#include <QString>

#include "common/src/base/UException.h"

// The one place that writes, replaces, moves and backs up files with the
// system's calls. Every failure raises EFileError, which names the file and
// the system's reason; callers with a designed message of their own catch it
// and raise theirs.

class EFileError : public Exception {
public:
    EFileError(const QString& fileName, int error, const QString& message)
        : Exception(message), FFileName(fileName), FError(error) {}
    const QString& FileName() const noexcept { return FFileName; }
    // The system's error number; 0 when the failure has none.
    int Error() const noexcept { return FError; }
    // The system's text for Error().
    QString Reason() const;

private:
    QString FFileName;
    int FError;
};

// The system's text for an error number.
QString SystemErrorText(int error);

// The permission bits a new file gets: 0666 less the process's file-mode
// mask, read once without changing the mask.
unsigned NewFileMode();

// Writes bytes to a temporary file in the file's folder, flushes it to disk
// and renames it over the file, so a failure never leaves a half-written file.
// The file keeps the mode of the one it replaces (a new file gets
// NewFileMode()).
void WriteFileSafely(const QString& fileName, const QByteArray& bytes);

// Appends bytes at the end of the file, creating it (mode 0644 less the mask)
// when missing.
void AppendToFile(const QString& fileName, const QByteArray& bytes);

// Opens an existing file for writing and closes it again, changing nothing.
void OpenForWriting(const QString& fileName);

// Gives fileName the permission bits of model, or NewFileMode() when model
// does not exist.
void TakeModeOf(const QString& fileName, const QString& model);

// Renames source over target in one step.
void ReplaceFile(const QString& source, const QString& target);

// Copies an existing file whole to "<file>.bak", then renames the copy over an
// older backup in one step, so an older backup is never lost before the new one
// is complete. Does nothing when the file does not exist; raises an Exception
// naming both files when the backup can not be made.
void CopyToBackup(const QString& fileName);

// Moves an existing file (or a symbolic link of that name) to "<file>.bak",
// replacing an older backup; copies it when it cannot be moved. True when it
// was moved, false when copied or when there is no file. Raises when neither
// works, with the file untouched.
bool MoveToBackup(const QString& fileName);

// Puts "<file>.bak" back in place of the file when no file of that name exists.
void RestoreBackup(const QString& fileName);

// Moves a file without ever replacing an existing one: an atomic rename that
// refuses an existing target, and across file systems a copy into a new target
// (created exclusively) followed by the removal of the source. On failure
// nothing is lost: the source stays, no partial target is left, and the reason
// is returned in error.
bool MoveFileNoReplace(const QString& source, const QString& target, QString& error);
