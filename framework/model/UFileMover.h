#pragma once
#include <QString>

#include "platform/USafeFile.h"  // MoveFileNoReplace

// Whether two names reach the same file or folder (by file identity, not by
// text); names that do not exist compare by their cleaned absolute paths.
bool IsSameFile(const QString& a, const QString& b);
