#pragma once
#include <QtGlobal>

// Memory that a program is done with before it frees it.
namespace MemoryPages {

// Gives the whole pages inside [begin, begin + size) back to the system. They
// stay usable, but read as zeros from then on: only for the part of a large
// buffer, owned by the caller, that is never read again before it is freed.
void Discard(void* begin, qsizetype size);

}  // namespace MemoryPages
