#pragma once
// Set-up shared by the fuzz targets of the source readers; included by one
// source file of each target, since it defines the hooks libFuzzer and ASan call.
#include "framework/core/UDebugHelper.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "fuzz/FuzzAsanOptions.h"

// The debug log is let go: it would keep every input's lines, and memory held
// past an input makes libFuzzer scan the whole heap for leaks after it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TLog::Global()->DetachAppender(TDebugHelper::DebugLog());
    return 0;
}
