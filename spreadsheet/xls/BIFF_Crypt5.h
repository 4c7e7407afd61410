#pragma once
// RC4 encryption of a workbook stream with MD5 key derivation: the key of
// every 1024-byte block comes from the password and the salt of FILEPASS.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TRC4 {
public:
    void SetKey(const uint8_t* key, int length);
    void Apply(uint8_t* data, int count);
    void Skip(int count);

private:
    std::array<uint8_t, 256> FS{};
    uint8_t FI = 0, FJ = 0;
};

// The RC4 key of one 1024-byte block: MD5 of the first 5 bytes of the
// password hash and the block number (32 bits, little-endian).
void MakeBlockKey(uint32_t block, const QByteArray& hash, TRC4& rc4);

class TXLSCrypt {
public:
    static constexpr int FilePassSize = 54;
    // Characters of a password that the key is derived from; the rest are not used.
    static constexpr int MaxPasswordLength = 31;
    static QByteArray MD5(const QByteArray& data);
    static QByteArray RandomBytes(int count);

    // Derives the password hash from the password's first 31 characters and the salt.
    void Derive(const QString& password, const QByteArray& salt);
    // Checks a FILEPASS body against a password; derives the hash on the way.
    bool Verify(const QByteArray& filePass, const QString& password);
    // Fills offsets 6 to 53 of a FILEPASS body whose first 6 bytes are set.
    void MakeFilePass(QByteArray& filePass, const QString& password);
    // Applies the key stream to count bytes that start at stream offset start.
    void Crypt(uint8_t* data, int count, qint64 start);
    // Brings the key stream to the stream offset: the key of its block, the
    // key-stream bytes before it in the block passed over.
    void Sync(qint64 pos);

private:
    void LoadBlock(uint32_t block);

    QByteArray FHash;  // 16 bytes
    TRC4 FRC4;
    int64_t FBlock = -1;
    qint64 FPos = 0;  // stream offset the key stream stands at
};
