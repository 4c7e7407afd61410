#pragma once
#include <QString>

// Copies an existing file whole to "<file>.bak", then renames the copy over an
// older backup in one step, so an older backup is never lost before the new one
// is complete. Does nothing when the file does not exist; raises an Exception
// naming both files when the backup can not be made.
void CopyToBackup(const QString& fileName);
