#include "common/src/base/UObject.h"
