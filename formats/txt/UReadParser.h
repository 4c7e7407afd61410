#pragma once
#include "common/src/base/UObject.h"

// Base of the detectors that guess how a source file is to be read from its
// first lines.
class TReadParser : public TObject {
    QUORLANE_CLASS(TReadParser)
};
