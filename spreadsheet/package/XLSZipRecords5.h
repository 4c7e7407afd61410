#pragma once
// The fixed parts of a zip entry's two headers, as they stand in the archive
// (little-endian): the local file header before the entry's data and the
// central directory record. Names, extra fields and comments follow them.
#include <QByteArray>
#include <cstdint>

struct TLocalFile {
    static constexpr uint32_t Signature = 0x04034B50;
    static constexpr int FixedSize = 30;
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DosTime = 0;  // time in the low word, date in the high word
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;

    // The FixedSize bytes at p; false when they do not begin with the signature.
    bool Read(const char* p);
    QByteArray Bytes() const;
};

struct TCentralDirectoryFile {
    static constexpr uint32_t Signature = 0x02014B50;
    static constexpr int FixedSize = 46;
    uint16_t VersionMadeBy = 20;
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DosTime = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;
    uint16_t CommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0x20;  // the archive attribute
    uint32_t LocalHeaderOffset = 0;

    bool Read(const char* p);
    QByteArray Bytes() const;
};
