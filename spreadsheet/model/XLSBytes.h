#pragma once
// Little-endian values stored in place in the cell store's blocks, its
// formula records and the shared string table.
#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the cell store keeps little-endian values in place");

namespace XLSBytes {

template <class T>
T Get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
void Put(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

inline uint16_t ReadU16(const uint8_t* p) { return Get<uint16_t>(p); }
inline uint32_t ReadU32(const uint8_t* p) { return Get<uint32_t>(p); }
inline int32_t ReadI32(const uint8_t* p) { return Get<int32_t>(p); }
inline void WriteU16(uint8_t* p, uint32_t v) { Put(p, uint16_t(v)); }
inline void WriteU32(uint8_t* p, uint32_t v) { Put(p, v); }

}  // namespace XLSBytes
