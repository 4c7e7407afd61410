#pragma once
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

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

// A backup that could not be made, the file it was for as it was.
class EBackupError : public EFileError {
public:
    using EFileError::EFileError;
};

// The system's text for an error number.
QString SystemErrorText(int error);

// The permission bits a new file gets: 0666 less the process's file-mode
// mask, read once without changing the mask.
unsigned NewFileMode();

class TFileDevice;

// Whether a symbolic link may be written through, as the system follows links
// where fs.protected_symlinks is set: the link is the process's own, or the
// owner of its folder owns it too, or the folder is not both sticky and
// writable by every user. True for a name that is no link.
bool MayFollowLink(const QString& link);
// Raises EFileError naming the link when MayFollowLink refuses it.
void CheckLinkToFollow(const QString& link);
// Looks fileName up as the system does, and holds every symbolic link met on
// the way to MayFollowLink: a link standing for a folder of the path, the
// links its target names in turn, and the link at the end, as the system
// checks each link of a lookup where fs.protected_symlinks is set. Raises
// EFileError (its FileName the link) naming the first link refused, by the
// folder it was met in.
void CheckLinksOnTheWay(const QString& fileName);
// Why such a link on the way is not followed: "the symbolic link "<link>" on
// its way belongs to another user, ...".
QString RefusedLinkText(const QString& link);

// The file that a write to fileName replaces: the end of the chain of
// symbolic links that fileName names (the target of a link that points to no
// file yet included), or fileName itself. A write through a link keeps the link.
// A link on the way (CheckLinksOnTheWay) that MayFollowLink refuses raises
// EFileError naming it.
QString WriteTargetOf(const QString& fileName);

// A new content for a file, written to a temporary file beside it and put in
// its place by Commit in one step: until then the file is as it was, and a
// failure or a Cancel leaves no file behind. A target that is a symbolic link
// is written through: the file it names is replaced (and backed up beside
// it), the link stays.
class TFileReplacement {
public:
    explicit TFileReplacement(QString fileName);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Creates the temporary file; raises EFileError naming the target.
    void Open();
    bool IsOpen() const { return FHandle >= 0; }
    // The open temporary file: seekable and unbuffered. A write that fails
    // returns -1 and fails Commit too, whatever the caller does with it.
    QIODevice& Device();
    // Writes all bytes; raises EFileError naming the target.
    void Write(const char* data, qsizetype size);
    // Flushes the file to disk, gives it the mode of the file it replaces
    // (a new file gets NewFileMode()), keeps an existing target as
    // "<target>.bak" when backup is set, and renames it over the target. An
    // older backup gives way only once the target is replaced. Raises
    // EFileError with the target and an older backup as they were and no
    // file of this save left.
    void Commit(bool backup);
    // Drops the temporary file; nothing when none is open.
    void Cancel();
    // The file replaced: the target given, or the file a link there names.
    const QString& FileName() const { return FFileName; }

private:
    [[noreturn]] void Fail(const QString& what, int error);

    QString FFileName;
    QByteArray FTempName;
    int FHandle = -1;
    int FSignalSlot = -1;  // where a second stop signal finds the temporary file
    std::unique_ptr<TFileDevice> FDevice;
};

// The names of the files whose writing leaves a file named name beside them,
// while it works or after a run that ended in the middle: their temporary copy
// (".<target>.XXXXXX"), the backup being made ("<target>.bak.part"), their
// backup ("<target>.bak") and their lock ("<target>.lock", TFileLock). Empty
// for any other name.
QStringList TargetsOfHelperFile(const QString& name);
// Whether name is that of a temporary file the program makes in a folder it
// writes to (".quorlane.XXXXXX", ".quorlane-rows-XXXXXX", ...).
bool IsProgramTemporary(const QString& name);

// A new private file beside fileName holding bytes, flushed to disk: its
// name. Raises EFileError naming fileName, with no file left (or naming a
// link on the way that CheckLinksOnTheWay refuses).
QString WriteTempBeside(const QString& fileName, const QByteArray& bytes);

// The name of a temporary file made by WriteTempBeside, removed when it goes
// out of scope unless Release says it was renamed away.
class TTempBeside {
public:
    TTempBeside() = default;
    ~TTempBeside() {
        if (!FName.isEmpty())
            QFile::remove(FName);
    }
    TTempBeside(const TTempBeside&) = delete;
    TTempBeside& operator=(const TTempBeside&) = delete;

    void Make(const QString& fileName, const QByteArray& bytes) { FName = WriteTempBeside(fileName, bytes); }
    const QString& Name() const { return FName; }
    void Release() { FName.clear(); }

private:
    QString FName;
};

// Writes bytes to a temporary file in the file's folder, flushes it to disk
// and renames it over the file, so a failure never leaves a half-written file.
// The file keeps the mode of the one it replaces (a new file gets
// NewFileMode()); with backup, the file replaced is kept as "<file>.bak".
void WriteFileSafely(const QString& fileName, const QByteArray& bytes, bool backup = false);

// Appends bytes at the end of the file, creating it (mode 0644 less the mask)
// when missing; symbolic links are followed as WriteTargetOf follows them. A
// failed append leaves no part of the bytes behind.
void AppendToFile(const QString& fileName, const QByteArray& bytes);

// Opens an existing file for writing and closes it again, changing nothing.
void OpenForWriting(const QString& fileName);

// Gives fileName the permission bits of model, or NewFileMode() when model
// does not exist.
void TakeModeOf(const QString& fileName, const QString& model);

// Renames source over target (through a symbolic link, WriteTargetOf) in one
// step. With backup, an existing target is kept as "<target>.bak", an older
// backup giving way only once the target is replaced. Raises EFileError naming
// the target, which is then as it was, as is an older backup; source is left
// where it was.
void ReplaceFile(const QString& source, const QString& target, bool backup = false);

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
