/*
 * Shrinks a range inward to whole pages, sparing the bytes on pages it only partly covers.
 */
#include "platform/UMemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace MemoryPages {

void Discard(void* begin, qsizetype size) {
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    if (size <= 0 || page == 0)
        return;
    // With 4096-byte pages, begin 5000 and size 10000 give 8192 to 12288, one page.
    const auto start = (std::uintptr_t(begin) + page - 1) / page * page;
    const auto end = (std::uintptr_t(begin) + std::uintptr_t(size)) / page * page;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace MemoryPages
