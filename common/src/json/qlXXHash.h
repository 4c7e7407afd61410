#pragma once
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>

// The 32-bit xxHash of a byte range (seed 0 unless given).
uint32_t XXHash32(const void* data, size_t length, uint32_t seed = 0);

// xxHash32 of the text's UTF-16 little-endian bytes: the member-name hash.
uint32_t TextHash(QStringView text);
