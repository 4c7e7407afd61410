#include <gtest/gtest.h>

#include "SmlTestUtil.h"

TEST(SmlElements, Placeholder) { SUCCEED(); }
