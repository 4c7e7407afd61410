#pragma once
// ASan settings of a fuzz target; included by one source file of the target.

// An input allocates hundreds of blocks: a quarantine of 4 MB still holds the
// memory of the last inputs back for use-after-free reports, and memory is used
// again instead of taken from the system page by page (with the default of
// 256 MB that costs half of an input's time).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
