/*
 * Encrypts and decrypts the bytes of a workbook stream in place with RC4, under a new key for each
 * 1024-byte block. A password and a salt are hashed into FHash, and a block's key comes from that
 * hash and the block number. FHash must be set by Derive, Verify or MakeFilePass before Crypt is
 * called. Crypt walks the data block by block, with Sync moving the cipher to each offset. The
 * same call works in both directions, because the key stream is XORed onto the data.
 */
#include "spreadsheet/xls/BIFF_Crypt5.h"

#include "common/src/base/UException.h"
#include "platform/USharedLibrary.h"

#include <utility>

namespace {

// OpenSSL's libcrypto, opened by the first encrypted workbook: few jobs read
// or write one, and the library would otherwise be loaded by every start of
// the program. The few functions used, as OpenSSL's C API declares them.
struct evp_md_st;  // EVP_MD
struct engine_st;  // ENGINE
struct TCryptoApi {
    int (*EVP_Digest)(const void* data, size_t count, unsigned char* md, unsigned int* size, const evp_md_st* type,
                      engine_st* impl) = nullptr;
    const evp_md_st* (*EVP_md5)() = nullptr;
    int (*RAND_bytes)(unsigned char* buf, int num) = nullptr;
};

// Throws when the library or one of its functions cannot be found.
const TCryptoApi& Crypto() {
    static TOnDemandLibrary<TCryptoApi> crypto("libcrypto.so.3", [](TSharedLibrary& library, TCryptoApi& api) {
        library.Bind(api.EVP_Digest, "EVP_Digest");
        library.Bind(api.EVP_md5, "EVP_md5");
        library.Bind(api.RAND_bytes, "RAND_bytes");
    });
    QString failure;
    const TCryptoApi* api = crypto.Get(failure);
    if (!api)
        throw Exception(QStringLiteral("Encrypted workbooks need OpenSSL's libcrypto: ") + failure);
    return *api;
}

// The largest digest EVP_Digest writes (EVP_MAX_MD_SIZE).
constexpr int MaxDigestSize = 64;

}  // namespace

// Shuffles the 256-byte table by the key, which is repeated over the 256 steps, so length must be
// above zero. The key stream starts again from its first byte.
void TRC4::SetKey(const uint8_t* key, int length) {
    for (int i = 0; i < 256; ++i)
        FS[size_t(i)] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + FS[size_t(i)] + key[i % length]);
        std::swap(FS[size_t(i)], FS[j]);
    }
    FI = FJ = 0;
}

// Moves the key stream on by count bytes, so a second call continues where the first one stopped.
void TRC4::Apply(uint8_t* data, int count) {
    for (int k = 0; k < count; ++k) {
        FI = uint8_t(FI + 1);
        FJ = uint8_t(FJ + FS[FI]);
        std::swap(FS[FI], FS[FJ]);
        data[k] ^= FS[uint8_t(FS[FI] + FS[FJ])];
    }
}

// RC4 cannot jump ahead: the bytes passed over are generated and dropped. A skip of 600 runs as
// 256, 256 and 88.
void TRC4::Skip(int count) {
    uint8_t dummy[256];
    while (count > 0) {
        const int n = count > 256 ? 256 : count;
        Apply(dummy, n);
        count -= n;
    }
}

QByteArray TXLSCrypt::MD5(const QByteArray& data) {
    const TCryptoApi& crypto = Crypto();
    unsigned char out[MaxDigestSize];
    unsigned int len = 0;
    if (crypto.EVP_Digest(data.constData(), size_t(data.size()), out, &len, crypto.EVP_md5(), nullptr) != 1)
        throw Exception(QStringLiteral("MD5 is not available"));
    return QByteArray(reinterpret_cast<const char*>(out), int(len));
}

QByteArray TXLSCrypt::RandomBytes(int count) {
    const TCryptoApi& crypto = Crypto();
    QByteArray out(count, '\0');
    if (crypto.RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw Exception(QStringLiteral("No random source for the encryption salt"));
    return out;
}

// The password is hashed as UTF-16, low byte first. Then 16 repeats of 5 hash bytes and 16 salt
// bytes, 336 in all for a full salt, are hashed into FHash.
void TXLSCrypt::Derive(const QString& password, const QByteArray& salt) {
    const QString p = password.left(MaxPasswordLength);
    QByteArray utf16;
    for (QChar c : p) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const QByteArray h0 = MD5(utf16);
    QByteArray buf;
    for (int i = 0; i < 16; ++i) {
        buf.append(h0.left(5));
        buf.append(salt.left(16));
    }
    FHash = MD5(buf);
    // The loaded key came from the former hash; -1 matches no block, so the next Sync loads a new
    // one.
    FBlock = -1;
}

void MakeBlockKey(uint32_t block, const QByteArray& hash, TRC4& rc4) {
    QByteArray k = hash.left(5);
    // Block 258 adds the bytes 02 01 00 00 to the 5 hash bytes, 9 in all.
    for (int i = 0; i < 4; ++i)
        k.append(char((block >> (8 * i)) & 0xFF));
    const QByteArray key = TXLSCrypt::MD5(k);
    rc4.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), 16);
}

void TXLSCrypt::LoadBlock(uint32_t block) {
    MakeBlockKey(block, FHash, FRC4);
    FBlock = block;
    FPos = qint64(block) * 1024;
}

bool TXLSCrypt::Verify(const QByteArray& filePass, const QString& password) {
    if (filePass.size() < FilePassSize)
        return false;
    // The salt lies at offsets 6 to 21, the encrypted verifier at 22 to 37 and its encrypted MD5
    // at 38 to 53.
    Derive(password, filePass.mid(6, 16));
    LoadBlock(0);
    QByteArray v = filePass.mid(22, 32);
    // Verifier and digest are decrypted in one go, since the key stream runs on from one to the
    // other.
    FRC4.Apply(reinterpret_cast<uint8_t*>(v.data()), 32);
    // The cipher has moved 32 bytes while FPos still says 0, so the block is given up and Sync
    // must load it again.
    FBlock = -1;
    return MD5(v.left(16)) == v.mid(16, 16);
}

void TXLSCrypt::MakeFilePass(QByteArray& filePass, const QString& password) {
    filePass.resize(FilePassSize);
    const QByteArray salt = RandomBytes(16);
    const QByteArray verifier = RandomBytes(16);
    // FHash stays set afterwards, so Crypt can follow with the same password and salt.
    Derive(password, salt);
    LoadBlock(0);
    QByteArray v = verifier + MD5(verifier);
    FRC4.Apply(reinterpret_cast<uint8_t*>(v.data()), 32);
    filePass.replace(6, 16, salt);
    filePass.replace(22, 32, v);
    FBlock = -1;
}

void TXLSCrypt::Sync(qint64 pos) {
    const uint32_t block = uint32_t(pos / 1024);
    // The key stream runs forward only: an earlier offset in the same block also needs its key
    // loaded afresh. Offset 2500 lies in block 2, which starts at 2048, so 452 bytes are skipped.
    if (FBlock != int64_t(block) || FPos > pos)
        LoadBlock(block);
    if (FPos < pos)
        FRC4.Skip(int(pos - FPos));
    FPos = pos;
}

void TXLSCrypt::Crypt(uint8_t* data, int count, qint64 start) {
    qint64 pos = start;
    int done = 0;
    while (done < count) {
        Sync(pos);
        // Stops at the end of the block, where the key changes: 100 bytes from offset 1000 go as
        // 24 in block 0 and 76 in block 1.
        const int n = int(std::min<qint64>(count - done, (pos / 1024 + 1) * 1024 - pos));
        FRC4.Apply(data + done, n);
        done += n;
        pos += n;
        FPos = pos;
    }
}
