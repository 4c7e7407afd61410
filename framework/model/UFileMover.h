#pragma once
#include <QString>

// Moves a file without ever replacing an existing one: an atomic rename that
// refuses an existing target, and across file systems a copy into a new target
// (created exclusively) followed by the removal of the source. On failure
// nothing is lost: the source stays, no partial target is left, and the reason
// is returned in error.
bool MoveFileNoReplace(const QString& source, const QString& target, QString& error);

// Whether two names reach the same file or folder (by file identity, not by
// text); names that do not exist compare by their cleaned absolute paths.
bool IsSameFile(const QString& a, const QString& b);
