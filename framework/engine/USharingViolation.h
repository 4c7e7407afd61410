#pragma once
#include "common/src/base/UException.h"

// A file that another program (or another run) holds open with sharing denied.
// Raised only where the program itself detects the conflict, so that the run can
// tell the user to close the file in the other program.
class ESharingViolation : public Exception {
public:
    using Exception::Exception;
};
