#pragma once
// Set-up shared by the fuzz targets of the source readers; included by one
// source file of each target, since it defines the hooks libFuzzer and ASan call.
#include "framework/core/UDebugHelper.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"

// An input allocates hundreds of blocks: a quarantine of 4 MB still holds the
// memory of the last inputs back for use-after-free reports, and memory is used
// again instead of taken from the system page by page (with the default of
// 256 MB that costs half of an input's time).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }

// The debug log is let go: it would keep every input's lines, and memory held
// past an input makes libFuzzer scan the whole heap for leaks after it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TLog::Global()->DetachAppender(TDebugHelper::DebugLog());
    return 0;
}
