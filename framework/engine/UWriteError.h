#pragma once
#include "common/src/base/UException.h"

// An output file that cannot be written any more (a full disk, an I/O error).
// No later record could be written either: the item ends at once.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};
