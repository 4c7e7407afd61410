#include "spreadsheet/package/XLSZip5.h"

#include <QBuffer>
#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <zlib.h>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSZipRecords5.h"

namespace {

constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kZip64EndSig = 0x06064B50;
constexpr uint32_t kZip64LocatorSig = 0x07064B50;
constexpr int kChunk = 65536;
// A streamed entry's blocks, and how many may wait for the deflate thread.
constexpr qsizetype kBlock = 256 * 1024;
constexpr size_t kBlocksQueued = 4;

uint16_t Get16(const char* p) { return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)); }
uint32_t Get32(const char* p) { return uint32_t(Get16(p)) | (uint32_t(Get16(p + 2)) << 16); }
uint64_t Get64(const char* p) { return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32); }
void Put16(QByteArray& b, uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void Put32(QByteArray& b, uint32_t v) {
    Put16(b, uint16_t(v & 0xFFFF));
    Put16(b, uint16_t(v >> 16));
}

// CP437, the code page of zip names without the UTF-8 flag: bytes 0x80..0xFF.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

QString DecodeName(const QByteArray& raw, bool utf8) {
    if (utf8)
        return QString::fromUtf8(raw);
    QString s;
    s.reserve(raw.size());
    for (char c : raw) {
        const uint8_t b = uint8_t(c);
        s += b < 0x80 ? QChar(b) : QChar(kCp437High[b - 0x80]);
    }
    return s;
}

bool IsUnsafeName(const QString& name) {
    if (name.isEmpty())
        return true;
    if (name.contains(QChar(0)))
        return true;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return true;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return true;
    // A ".." step between '/' or '\\' separators.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != QLatin1Char('/') && name[i] != QLatin1Char('\\'))
            continue;
        if (QStringView(name).sliced(start, i - start) == u"..")
            return true;
        start = i + 1;
    }
    return false;
}

uint32_t DosDateTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const uint32_t date = uint32_t(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
    const uint32_t time = uint32_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    return (date << 16) | time;
}

bool EqualNoCaseAscii(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- archive

TXLSZipArchive::~TXLSZipArchive() {
    try {
        Close();
    } catch (...) {
    }
}

// The system's reason of a failed write: the device's text unless it knows
// none ("Unknown error"), then the error number's.
QString WriteFailureReason(const QIODevice& device, int error) {
    const QString text = device.errorString();
    if (error != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(error));
    return text;
}

void TXLSZipArchive::Fail(const QString& what) const {
    FFailed = true;
    if (DisplayName.isEmpty())
        throw Exception(what);
    throw Exception(QStringLiteral("%1: %2").arg(DisplayName, what));
}

TXLSZipFile* TXLSZipArchive::GetItems(int i) const {
    if (i < 0 || i >= Count())
        throw Exception(QStringLiteral("Index out of range"));
    return FItems[size_t(i)].get();
}

int TXLSZipArchive::IndexOf(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (EqualNoCaseAscii(FItems[size_t(i)]->Name, name))
            return i;
    return -1;
}

QByteArray TXLSZipArchive::ReadAt(uint64_t pos, int64_t len) {
    if (len < 0 || pos > uint64_t(FStream->size()) || uint64_t(len) > uint64_t(FStream->size()) - pos)
        Fail(QStringLiteral("File is not a valid ZIP file: data beyond the end of the file at offset %1").arg(pos));
    if (!FStream->seek(qint64(pos)))
        Fail(QStringLiteral("File is not a valid ZIP file: can not seek to %1").arg(pos));
    QByteArray b = FStream->read(len);
    if (b.size() != len)
        Fail(QStringLiteral("File is not a valid ZIP file: short read at offset %1").arg(pos));
    return b;
}

void TXLSZipArchive::LoadFromStream(QIODevice& stream) {
    Close();
    if (stream.isSequential())
        throw Exception(QStringLiteral("ZIP archive needs a seekable stream"));
    FStream = &stream;
    FMode = 1;
    FInflatedTotal = 0;
    const int64_t eocd = FindEndRecord();
    if (eocd >= 0) {
        if (!ReadCentralDirectory(eocd))
            Fail(QStringLiteral("File is not a valid ZIP file"));
    } else {
        ScanLocalHeaders();
    }
    ReadLocalHeaders();
    CheckRanges();
}

// Position of the end-of-central-directory record, -1 when there is none. It
// lies within the last 22 + 65535 bytes; the last one found whose comment
// fits in the stream wins.
int64_t TXLSZipArchive::FindEndRecord() {
    const int64_t size = FStream->size();
    if (size < 22)
        return -1;
    const int64_t from = std::max<int64_t>(0, size - 22 - 65535);
    const QByteArray tail = ReadAt(uint64_t(from), size - from);
    for (int64_t p = tail.size() - 22; p >= 0; --p) {
        const char* q = tail.constData() + p;
        if (Get32(q) == kEndSig && p + 22 + Get16(q + 20) <= tail.size())
            return from + p;
    }
    return -1;
}

bool TXLSZipArchive::ReadCentralDirectory(int64_t eocdPos) {
    const QByteArray end = ReadAt(uint64_t(eocdPos), 22);
    const char* e = end.constData();
    uint64_t count = Get16(e + 10);
    uint64_t cdSize = Get32(e + 12);
    uint64_t cdOffset = Get32(e + 16);
    if (Get16(e + 4) != 0 || Get16(e + 6) != 0)
        Fail(QStringLiteral("Multi-disk ZIP archives are not supported"));
    // ZIP64: the locator stands right before the end record.
    if (eocdPos >= 20) {
        const QByteArray loc = ReadAt(uint64_t(eocdPos - 20), 20);
        if (Get32(loc.constData()) == kZip64LocatorSig) {
            const uint64_t z64 = Get64(loc.constData() + 8);
            const QByteArray rec = ReadAt(z64, 56);
            if (Get32(rec.constData()) != kZip64EndSig)
                Fail(QStringLiteral("File is not a valid ZIP file: bad ZIP64 end record"));
            count = Get64(rec.constData() + 32);
            cdSize = Get64(rec.constData() + 40);
            cdOffset = Get64(rec.constData() + 48);
            eocdPos = int64_t(z64);
        }
    }
    if (count > uint64_t(Limits.MaxEntries))
        Fail(QStringLiteral("ZIP archive has %1 entries, more than the limit of %2").arg(count).arg(Limits.MaxEntries));
    if (cdOffset > uint64_t(eocdPos) || cdSize > uint64_t(eocdPos) - cdOffset)
        return false;
    if (count * 46 > cdSize)
        return false;
    FCentralOffset = cdOffset;
    const QByteArray cd = ReadAt(cdOffset, int64_t(cdSize));
    int64_t p = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (p + 46 > cd.size())
            return false;
        const char* r = cd.constData() + p;
        TCentralDirectoryFile c;
        if (!c.Read(r))
            return false;
        const int nameLen = c.NameLength, extraLen = c.ExtraLength, commentLen = c.CommentLength;
        if (p + 46 + nameLen + extraLen + commentLen > cd.size())
            return false;
        auto f = std::make_unique<TXLSZipFile>();
        f->Archive = this;
        f->VersionMadeBy = c.VersionMadeBy;
        f->VersionNeeded = c.VersionNeeded;
        f->Flags = c.Flags;
        f->Method = c.Method;
        f->DosTime = c.DosTime;
        f->CRC32 = c.CRC32;
        f->CompressedSize = c.CompressedSize;
        f->UncompressedSize = c.UncompressedSize;
        f->ExternalAttributes = c.ExternalAttributes;
        f->LocalHeaderOffset = c.LocalHeaderOffset;
        f->RawName = QByteArray(r + 46, nameLen);
        // ZIP64 extra field: the 64-bit values of the fields set to all ones, in order.
        const char* x = r + 46 + nameLen;
        int xp = 0;
        while (xp + 4 <= extraLen) {
            const int id = Get16(x + xp), len = Get16(x + xp + 2);
            if (xp + 4 + len > extraLen)
                break;
            if (id == 1) {
                int q = xp + 4;
                auto take = [&](uint64_t& field) {
                    if (q + 8 <= xp + 4 + len) {
                        field = Get64(x + q);
                        q += 8;
                    }
                };
                if (f->UncompressedSize == 0xFFFFFFFFu)
                    take(f->UncompressedSize);
                if (f->CompressedSize == 0xFFFFFFFFu)
                    take(f->CompressedSize);
                if (f->LocalHeaderOffset == 0xFFFFFFFFu)
                    take(f->LocalHeaderOffset);
            }
            xp += 4 + len;
        }
        f->Name = DecodeName(f->RawName, (f->Flags & 0x800) != 0);
        if (IsUnsafeName(f->Name))
            Fail(QStringLiteral("Unsafe file name \"%1\" in ZIP")
                     .arg(QString(f->Name).replace(QChar(0), QLatin1String("\\0"))));
        FItems.push_back(std::move(f));
        p += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

void TXLSZipArchive::ScanLocalHeaders() {
    // No end record: walk the local headers from the start.
    const uint64_t size = uint64_t(FStream->size());
    uint64_t pos = 0;
    while (pos + 30 <= size) {
        TLocalFile local;
        if (!local.Read(ReadAt(pos, 30).constData()))
            break;
        if (int(FItems.size()) >= Limits.MaxEntries)
            Fail(QStringLiteral("ZIP archive has more than %1 entries").arg(Limits.MaxEntries));
        auto f = std::make_unique<TXLSZipFile>();
        f->Archive = this;
        f->VersionNeeded = local.VersionNeeded;
        f->Flags = local.Flags;
        f->Method = local.Method;
        f->DosTime = local.DosTime;
        f->CRC32 = local.CRC32;
        f->CompressedSize = local.CompressedSize;
        f->UncompressedSize = local.UncompressedSize;
        const int nameLen = local.NameLength, extraLen = local.ExtraLength;
        if (f->Flags & 8)
            Fail(QStringLiteral("File is not a valid ZIP file: no central directory and sizes in a data descriptor"));
        f->RawName = ReadAt(pos + 30, nameLen);
        f->Name = DecodeName(f->RawName, (f->Flags & 0x800) != 0);
        if (IsUnsafeName(f->Name))
            Fail(QStringLiteral("Unsafe file name \"%1\" in ZIP").arg(f->Name));
        f->ExternalAttributes = f->Name.endsWith(QLatin1Char('/')) ? 0x10 : 0x20;
        f->LocalHeaderOffset = pos;
        pos += 30 + uint64_t(nameLen) + uint64_t(extraLen) + f->CompressedSize;
        FItems.push_back(std::move(f));
    }
    FCentralOffset = pos;
}

void TXLSZipArchive::ReadLocalHeaders() {
    for (auto& e : FItems)
        ReadLocalHeader(*e);
}

void TXLSZipArchive::ReadLocalHeader(TXLSZipFile& f) {
    if (f.LocalHeaderOffset + 30 > FCentralOffset)
        Fail(QStringLiteral("Entry \"%1\" lies outside the ZIP data").arg(f.Name));
    TLocalFile local;
    if (!local.Read(ReadAt(f.LocalHeaderOffset, 30).constData()))
        Fail(QStringLiteral("Unknown zip file"));
    const uint64_t nameLen = local.NameLength, extraLen = local.ExtraLength;
    f.DataOffset = f.LocalHeaderOffset + 30 + nameLen + extraLen;
    if (f.DataOffset > FCentralOffset || f.CompressedSize > FCentralOffset - f.DataOffset)
        Fail(QStringLiteral("Entry \"%1\" lies outside the ZIP data").arg(f.Name));
}

void TXLSZipArchive::CheckRanges() {
    std::vector<TXLSZipFile*> order;
    for (auto& f : FItems)
        order.push_back(f.get());
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->LocalHeaderOffset < b->LocalHeaderOffset; });
    for (size_t i = 1; i < order.size(); ++i) {
        const TXLSZipFile* a = order[i - 1];
        const TXLSZipFile* b = order[i];
        if (b->LocalHeaderOffset < a->DataOffset + a->CompressedSize)
            Fail(QStringLiteral("Overlapping entries \"%1\" and \"%2\" in ZIP").arg(a->Name, b->Name));
    }
}

std::unique_ptr<QIODevice> TXLSZipArchive::OpenEntry(const QString& name) {
    const int i = IndexOf(name);
    if (i < 0)
        throw Exception(QStringLiteral("Can not find file %1 in ZIP").arg(name));
    return OpenEntry(i);
}

std::unique_ptr<QIODevice> TXLSZipArchive::OpenEntry(int index) {
    TXLSZipFile& f = *GetItems(index);
    auto s = std::make_unique<TXLSOwnerStream>(f, f.Name);
    s->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return s;
}

// Refuses an entry this archive can not read, or one past the limits.
void TXLSZipArchive::CheckReadable(TXLSZipFile& f) {
    if (FMode != 1)
        throw Exception(QStringLiteral("ZIP file is not open"));
    if (f.IsEncrypted())
        Fail(QStringLiteral("ZIP entry \"%1\" is encrypted; encrypted archives are not supported").arg(f.Name));
    if (f.Method != 0 && f.Method != 8)
        Fail(QStringLiteral("ZIP entry \"%1\" uses compression method %2, which is not supported")
                 .arg(f.Name)
                 .arg(f.Method));
    if (f.Method == 0 && f.CompressedSize != f.UncompressedSize)
        Fail(QStringLiteral("ZIP entry \"%1\" is stored with different sizes").arg(f.Name));
    if (f.UncompressedSize > uint64_t(Limits.MaxEntrySize))
        Fail(QStringLiteral("ZIP entry \"%1\" inflates to %2 bytes, more than the limit of %3")
                 .arg(f.Name)
                 .arg(f.UncompressedSize)
                 .arg(Limits.MaxEntrySize));
    if (f.UncompressedSize > uint64_t(Limits.RatioFloor) &&
        f.UncompressedSize / std::max<uint64_t>(f.CompressedSize, 1) > uint64_t(Limits.MaxRatio))
        Fail(QStringLiteral("ZIP entry \"%1\" has a compression ratio above %2:1 (a zip bomb?)")
                 .arg(f.Name)
                 .arg(Limits.MaxRatio));
    if (FInflatedTotal + f.UncompressedSize > uint64_t(Limits.MaxTotalSize))
        Fail(QStringLiteral("ZIP archive inflates to more than the limit of %1 bytes").arg(Limits.MaxTotalSize));
    FInflatedTotal += f.UncompressedSize;
}

QByteArray TXLSZipArchive::ReadEntry(const QString& name) {
    const int i = IndexOf(name);
    if (i < 0)
        throw Exception(QStringLiteral("Can not find file %1 in ZIP").arg(name));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    GetItems(i)->SaveToStream(buffer);
    return out;
}

void TXLSZipFile::OpenRead() {
    // Each entry has one read stream: a second reader would take its place.
    if (FReader)
        throw Exception(QStringLiteral("ZIP entry \"%1\" is already open").arg(Name));
    Archive->CheckReadable(*this);
    FReader = std::make_unique<TXLSZipReadStream>(*Archive, *this);
    FReader->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    FPosition = 0;
}

void TXLSZipFile::CloseRead() {
    FReader.reset();
    FPosition = 0;
}

qint64 TXLSZipFile::Read(char* buffer, qint64 count) {
    if (!FReader)
        throw Exception(QStringLiteral("ZIP file is not open"));
    const qint64 n = std::max<qint64>(FReader->read(buffer, count), 0);
    FPosition += n;
    return n;
}

qint64 TXLSZipFile::Seek(qint64 offset, int origin) {
    if (!FReader)
        throw Exception(QStringLiteral("ZIP file is not open"));
    const qint64 base = origin == 1 ? FPosition : origin == 2 ? qint64(UncompressedSize) : 0;
    const qint64 target = base + offset;
    if (target < FPosition || target > qint64(UncompressedSize))
        throw Exception(
            QStringLiteral("ZIP entry \"%1\" can not seek to %2: entries are read forward only").arg(Name).arg(target));
    char buf[4096];
    while (FPosition < target) {
        if (Read(buf, std::min<qint64>(sizeof buf, target - FPosition)) <= 0)
            throw Exception(QStringLiteral("ZIP entry \"%1\" ends before %2").arg(Name).arg(target));
    }
    return FPosition;
}

qint64 TXLSZipFile::Write(const char*, qint64) { throw Exception(QStringLiteral("Not implemented, write")); }

QByteArray TXLSZipFile::ReadAll() {
    OpenRead();
    const auto closed = qScopeGuard([this] { CloseRead(); });
    return FReader->readAll();
}

void TXLSZipFile::SaveToStream(QIODevice& stream) {
    OpenRead();
    const auto closed = qScopeGuard([this] { CloseRead(); });
    char buf[kChunk];
    for (;;) {
        const qint64 n = Read(buf, kChunk);
        if (n <= 0)
            break;
        if (stream.write(buf, n) != n)
            throw Exception(QStringLiteral("Can not write: %1").arg(stream.errorString()));
    }
}

void TXLSZipArchive::Close() {
    const bool writing = FMode == 2;
    // The archive ends here once, whether or not its end succeeds.
    const auto ended = qScopeGuard([this] {
        FStream = nullptr;
        FMode = 0;
        FItems.clear();
    });
    if (!writing)
        return;
    if (FActive)
        EndEntry(FActive);
    // A central directory after a failed write would make a broken archive look whole.
    if (FFailed)
        Fail(QStringLiteral("Can not finish the ZIP archive: a write into it failed"));
    WriteCentralDir();
}

// ---------------------------------------------------------------- zlib states

// The zlib state of one entry. Making one costs large allocations (window and
// tables), so an archive keeps the last one ended and resets it for the next.
struct TXLSZipInflate {
    z_stream Z{};
    bool Init = false;
    QByteArray In;
    ~TXLSZipInflate() {
        if (Init)
            inflateEnd(&Z);
    }
};

struct TXLSZipDeflate {
    z_stream Z{};
    bool Init = false;
    ~TXLSZipDeflate() {
        if (Init)
            deflateEnd(&Z);
    }
};

// Shared by an archive and its entry streams: a stream may end after its archive.
struct TXLSZipSpares {
    std::mutex Lock;
    std::unique_ptr<TXLSZipInflate> Inflate;
    std::unique_ptr<TXLSZipDeflate> Deflate;
};

namespace {

template <class T>
std::unique_ptr<T> TakeSpare(TXLSZipSpares& spares, std::unique_ptr<T> TXLSZipSpares::*slot) {
    std::lock_guard<std::mutex> g(spares.Lock);
    return std::move(spares.*slot);
}

template <class T>
void KeepSpare(TXLSZipSpares* spares, std::unique_ptr<T> TXLSZipSpares::*slot, std::unique_ptr<T>& state) {
    if (!spares || !state || !state->Init)
        return;
    std::lock_guard<std::mutex> g(spares->Lock);
    if (!(spares->*slot))
        spares->*slot = std::move(state);
}

// A kept state reset, else a new one; input left from its last entry is dropped.
std::unique_ptr<TXLSZipInflate> StartInflate(TXLSZipSpares& spares) {
    std::unique_ptr<TXLSZipInflate> z = TakeSpare(spares, &TXLSZipSpares::Inflate);
    if (!z || inflateReset(&z->Z) != Z_OK) {
        z = std::make_unique<TXLSZipInflate>();
        if (inflateInit2(&z->Z, -MAX_WBITS) != Z_OK)
            throw Exception(QStringLiteral("Can not start inflate"));
        z->Init = true;
    }
    z->Z.next_in = nullptr;
    z->Z.avail_in = 0;
    z->In.clear();
    return z;
}

std::unique_ptr<TXLSZipDeflate> StartDeflate(TXLSZipSpares& spares) {
    std::unique_ptr<TXLSZipDeflate> z = TakeSpare(spares, &TXLSZipSpares::Deflate);
    if (!z || deflateReset(&z->Z) != Z_OK) {
        z = std::make_unique<TXLSZipDeflate>();
        if (deflateInit2(&z->Z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Exception(QStringLiteral("Can not start deflate"));
        z->Init = true;
    }
    z->Z.next_in = nullptr;
    z->Z.avail_in = 0;
    return z;
}

}  // namespace

const std::shared_ptr<TXLSZipSpares>& TXLSZipArchive::Spares() {
    if (!FSpares)
        FSpares = std::make_shared<TXLSZipSpares>();
    return FSpares;
}

// ---------------------------------------------------------------- reading an entry

TXLSZipReadStream::TXLSZipReadStream(TXLSZipArchive& archive, TXLSZipFile& entry)
    : FArchive(archive), FEntry(entry), FSpares(archive.Spares()) {
    FCrc = uint32_t(crc32(0, nullptr, 0));
    FZ = entry.Method == 8 ? StartInflate(*FSpares) : std::make_unique<TXLSZipInflate>();
}

TXLSZipReadStream::~TXLSZipReadStream() { KeepSpare(FSpares.get(), &TXLSZipSpares::Inflate, FZ); }

void TXLSZipReadStream::Fail(const QString& what) const {
    FArchive.Fail(QStringLiteral("ZIP entry \"%1\": %2").arg(FEntry.Name, what));
}

void TXLSZipReadStream::Finish() {
    if (FDone)
        return;
    FDone = true;
    if (FCrc != FEntry.CRC32)
        Fail(QStringLiteral("CRC error (stored %1, computed %2)")
                 .arg(FEntry.CRC32, 8, 16, QLatin1Char('0'))
                 .arg(FCrc, 8, 16, QLatin1Char('0')));
}

qint64 TXLSZipReadStream::readData(char* data, qint64 maxlen) {
    if (FOut >= FEntry.UncompressedSize) {
        if (FEntry.Method == 8 && !FDone && FEntry.UncompressedSize > 0) {
            // The deflate stream must end here: more data means a wrong size.
            char probe[16];
            FZ->Z.next_out = reinterpret_cast<Bytef*>(probe);
            FZ->Z.avail_out = sizeof probe;
            int rc = Z_OK;
            while (FZ->Z.avail_out == sizeof probe && rc == Z_OK) {
                if (FZ->Z.avail_in == 0) {
                    const uint64_t left = FEntry.CompressedSize - FIn;
                    if (left == 0)
                        break;
                    FZ->In = FArchive.ReadAt(FEntry.DataOffset + FIn, int64_t(std::min<uint64_t>(left, kChunk)));
                    FIn += uint64_t(FZ->In.size());
                    FZ->Z.next_in = reinterpret_cast<Bytef*>(FZ->In.data());
                    FZ->Z.avail_in = uInt(FZ->In.size());
                }
                rc = inflate(&FZ->Z, Z_NO_FLUSH);
            }
            if (FZ->Z.avail_out != sizeof probe)
                Fail(QStringLiteral("inflates to more than its stated size"));
        }
        Finish();
        return FOut == 0 && FEntry.UncompressedSize == 0 ? 0 : -1;
    }
    const qint64 want = qint64(std::min<uint64_t>(uint64_t(maxlen), FEntry.UncompressedSize - FOut));
    qint64 got = 0;
    if (FEntry.Method == 0) {
        const QByteArray b = FArchive.ReadAt(FEntry.DataOffset + FOut, want);
        std::memcpy(data, b.constData(), size_t(want));
        got = want;
    } else {
        FZ->Z.next_out = reinterpret_cast<Bytef*>(data);
        FZ->Z.avail_out = uInt(std::min<qint64>(want, 1 << 30));
        while (FZ->Z.avail_out > 0) {
            if (FZ->Z.avail_in == 0) {
                const uint64_t left = FEntry.CompressedSize - FIn;
                if (left == 0)
                    Fail(QStringLiteral("compressed data ends early"));
                FZ->In = FArchive.ReadAt(FEntry.DataOffset + FIn, int64_t(std::min<uint64_t>(left, kChunk)));
                FIn += uint64_t(FZ->In.size());
                FZ->Z.next_in = reinterpret_cast<Bytef*>(FZ->In.data());
                FZ->Z.avail_in = uInt(FZ->In.size());
            }
            const int rc = inflate(&FZ->Z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                if (FZ->Z.avail_out > 0)
                    Fail(QStringLiteral("inflates to less than its stated size"));
                break;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                Fail(QStringLiteral("invalid compressed data (%1)")
                         .arg(QString::fromLatin1(FZ->Z.msg ? FZ->Z.msg : "")));
            if (rc == Z_BUF_ERROR && FZ->Z.avail_in > 0)
                Fail(QStringLiteral("invalid compressed data"));
        }
        got = want - qint64(FZ->Z.avail_out);
    }
    FCrc = uint32_t(crc32(FCrc, reinterpret_cast<const Bytef*>(data), uInt(got)));
    FOut += uint64_t(got);
    if (FOut >= FEntry.UncompressedSize && FEntry.Method == 0)
        Finish();
    return got;
}

TXLSOwnerStream::TXLSOwnerStream(TXLSZipFile& entry, const QString& name)
    : FEntry(entry), FAlive(entry.Alive), FName(name), FSize(qint64(entry.UncompressedSize)) {
    FEntry.OpenRead();
}

TXLSOwnerStream::~TXLSOwnerStream() {
    if (!FAlive.expired())
        FEntry.CloseRead();
}

TXLSZipFile& TXLSOwnerStream::Entry() const {
    if (FAlive.expired())
        throw Exception(QStringLiteral("ZIP entry \"%1\" is no longer open: its archive was closed").arg(FName));
    return FEntry;
}

qint64 TXLSOwnerStream::readData(char* data, qint64 maxlen) {
    const qint64 n = Entry().Read(data, maxlen);
    FPos += n;
    return n > 0 || GetSize() == 0 || maxlen == 0 ? n : -1;
}

bool TXLSOwnerStream::seek(qint64 pos) {
    FPos = Entry().Seek(pos, 0);
    return true;
}

// ---------------------------------------------------------------- writing

QString TXLSZipArchive::NormalizeName(const QString& nameIn) {
    QString name = nameIn;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    int p = int(name.indexOf(QLatin1String(":/")));
    if (p >= 0)
        name = name.mid(p + 2);
    p = int(name.indexOf(QLatin1String("//")));
    if (p >= 0) {
        name = name.mid(p + 2);
        for (int k = 0; k < 2; ++k) {
            const int s = int(name.indexOf(QLatin1Char('/')));
            if (s >= 0)
                name = name.mid(s + 1);
        }
    }
    // Entry names never begin with '/': readers would take them as absolute paths.
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

void TXLSZipArchive::BeginWrite(QIODevice& stream) {
    Close();
    if (stream.isSequential())
        throw Exception(QStringLiteral("ZIP archive needs a seekable stream"));
    FStream = &stream;
    FMode = 2;
    FFailed = false;
    FNextOffset = uint64_t(stream.pos());
}

void TXLSZipArchive::WriteAt(uint64_t pos, const QByteArray& bytes) {
    if (!FStream->seek(qint64(pos)) || FStream->write(bytes) != bytes.size())
        Fail(QStringLiteral("Can not write ZIP archive: %1").arg(WriteFailureReason(*FStream, errno)));
}

QByteArray TXLSZipArchive::LocalHeaderBytes(const TXLSZipFile& f) const {
    TLocalFile local;
    local.VersionNeeded = f.VersionNeeded;
    local.Flags = f.Flags;
    local.Method = f.Method;
    local.DosTime = f.DosTime;
    local.CRC32 = f.CRC32;
    local.CompressedSize = uint32_t(f.CompressedSize);
    local.UncompressedSize = uint32_t(f.UncompressedSize);
    local.NameLength = uint16_t(f.RawName.size());
    return local.Bytes();
}

TXLSZipFile& TXLSZipArchive::NewEntry(const QString& nameIn, uint16_t method) {
    if (FMode != 2)
        throw Exception(QStringLiteral("ZIP archive is not open for writing"));
    const QString name = NormalizeName(nameIn);
    if (IsUnsafeName(name))
        throw Exception(QStringLiteral("Unsafe file name \"%1\" for ZIP").arg(name));
    if (IndexOf(name) >= 0)
        throw Exception(QStringLiteral("Duplicate file \"%1\" in Zip").arg(name));
    if (Count() >= 65535)
        Fail(QStringLiteral("ZIP archive can not hold more than 65535 entries"));
    auto f = std::make_unique<TXLSZipFile>();
    f->Archive = this;
    f->Name = name;
    f->RawName = name.toUtf8();
    bool ascii = true;
    for (char c : f->RawName)
        if (uint8_t(c) >= 0x80)
            ascii = false;
    f->Flags = ascii ? 0 : 0x800;
    f->Method = method;
    f->DosTime = DosDateTimeNow();
    f->LocalHeaderOffset = FNextOffset;
    f->DataOffset = FNextOffset + 30 + uint64_t(f->RawName.size());
    WriteAt(FNextOffset, LocalHeaderBytes(*f) + f->RawName);
    FItems.push_back(std::move(f));
    return *FItems.back();
}

void TXLSZipArchive::PatchLocalHeader(TXLSZipFile& f) {
    if (f.CompressedSize > 0xFFFFFFFEu || f.UncompressedSize > 0xFFFFFFFEu ||
        f.DataOffset + f.CompressedSize > 0xFFFFFFFEu)
        Fail(QStringLiteral("ZIP archive larger than 4 GB is not supported for writing"));
    WriteAt(f.LocalHeaderOffset, LocalHeaderBytes(f));
    FNextOffset = f.DataOffset + f.CompressedSize;
    FStream->seek(qint64(FNextOffset));
}

void TXLSZipArchive::AddBytes(const QString& name, const QByteArray& bytes) {
    if (FActive)
        throw Exception(QStringLiteral("There is an active zip"));
    TXLSZipFile& f = NewEntry(name, bytes.isEmpty() ? 0 : 8);
    if (!bytes.isEmpty()) {
        TXLSDeflateStream d(*this);
        d.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        d.Deflate(bytes.constData(), bytes.size(), true);
        f.CRC32 = d.FCrc;
        f.UncompressedSize = d.FIn;
        f.CompressedSize = d.FOutBytes;
    }
    PatchLocalHeader(f);
}

void TXLSZipArchive::AddFile(const QString& name, QIODevice& source) {
    if (FActive)
        throw Exception(QStringLiteral("There is an active zip"));
    if (!source.isSequential())
        source.seek(0);
    const bool empty = source.isSequential() ? false : source.size() == 0;
    TXLSZipFile& f = NewEntry(name, empty ? 0 : 8);
    if (!empty) {
        TXLSDeflateStream d(*this);
        d.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        char buf[kChunk];
        for (;;) {
            const qint64 n = source.read(buf, kChunk);
            if (n <= 0)
                break;
            d.Deflate(buf, n, false);
        }
        d.Deflate(nullptr, 0, true);
        f.CRC32 = d.FCrc;
        f.UncompressedSize = d.FIn;
        f.CompressedSize = d.FOutBytes;
    }
    PatchLocalHeader(f);
}

QIODevice* TXLSZipArchive::BeginEntry(const QString& name) {
    if (FActive)
        throw Exception(QStringLiteral("There is an active zip"));
    FActiveEntry = &NewEntry(name, 8);
    FActiveOwner = std::make_unique<TXLSDeflateStream>(*this);
    FActive = FActiveOwner.get();
    FActive->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return FActive;
}

void TXLSZipArchive::EndEntry(QIODevice* stream) {
    if (!FActive || stream != FActive)
        throw Exception(QStringLiteral("Stream is not TCompressionStream"));
    // The entry stops being active first: one whose end fails is never finished again.
    const std::unique_ptr<TXLSDeflateStream> active = std::move(FActiveOwner);
    TXLSZipFile& f = *FActiveEntry;
    FActive = nullptr;
    FActiveEntry = nullptr;
    active->Finish();
    f.CRC32 = active->FCrc;
    f.UncompressedSize = active->FIn;
    f.CompressedSize = active->FOutBytes;
    PatchLocalHeader(f);
}

void TXLSZipArchive::WriteCentralDir() {
    FStream->seek(qint64(FNextOffset));
    QByteArray cd;
    for (auto& f : FItems) {
        TCentralDirectoryFile c;
        c.Flags = f->Flags;
        c.Method = f->Method;
        c.DosTime = f->DosTime;
        c.CRC32 = f->CRC32;
        c.CompressedSize = uint32_t(f->CompressedSize);
        c.UncompressedSize = uint32_t(f->UncompressedSize);
        c.NameLength = uint16_t(f->RawName.size());
        c.LocalHeaderOffset = uint32_t(f->LocalHeaderOffset);
        cd += c.Bytes() + f->RawName;
    }
    QByteArray end;
    Put32(end, kEndSig);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, uint16_t(FItems.size()));
    Put16(end, uint16_t(FItems.size()));
    Put32(end, uint32_t(cd.size()));
    Put32(end, uint32_t(FNextOffset));
    Put16(end, 0);
    if (FNextOffset + uint64_t(cd.size()) > 0xFFFFFFFEu)
        Fail(QStringLiteral("ZIP archive larger than 4 GB is not supported for writing"));
    WriteAt(FNextOffset, cd + end);
}

// ---------------------------------------------------------------- deflate stream

TXLSDeflateStream::TXLSDeflateStream(TXLSZipArchive& archive)
    : FArchive(archive), FSpares(archive.Spares()), FZ(StartDeflate(*FSpares)) {
    FCrc = uint32_t(crc32(0, nullptr, 0));
}

// The deflate thread of a streamed entry: it alone writes to the archive
// while it runs; a failure there is raised on the writer's next block.
struct TXLSDeflateStream::TPipe {
    std::thread Worker;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<QByteArray> Queue;
    std::vector<QByteArray> Spare;
    bool Closing = false;
    std::exception_ptr Failure;
};

TXLSDeflateStream::~TXLSDeflateStream() {
    StopWorker(false);
    KeepSpare(FSpares.get(), &TXLSZipSpares::Deflate, FZ);
}

// Drained, the thread deflates the blocks it has before it ends; else they are dropped.
void TXLSDeflateStream::StopWorker(bool drain) {
    if (!FPipe)
        return;
    {
        std::lock_guard<std::mutex> g(FPipe->Lock);
        FPipe->Closing = true;
        if (!drain)
            FPipe->Queue.clear();
    }
    FPipe->Changed.notify_all();
    if (FPipe->Worker.joinable())
        FPipe->Worker.join();
}

// The filled block goes to the deflate thread, started with the first one.
void TXLSDeflateStream::HandOver() {
    if (!FPipe) {
        FPipe = std::make_unique<TPipe>();
        TPipe* pipe = FPipe.get();
        pipe->Worker = std::thread([this, pipe] {
            std::unique_lock<std::mutex> g(pipe->Lock);
            for (;;) {
                pipe->Changed.wait(g, [pipe] { return !pipe->Queue.empty() || pipe->Closing; });
                if (pipe->Queue.empty())
                    return;
                QByteArray block = std::move(pipe->Queue.front());
                pipe->Queue.pop_front();
                g.unlock();
                try {
                    if (!pipe->Failure)
                        Deflate(block.constData(), block.size(), false);
                } catch (...) {
                    g.lock();
                    pipe->Failure = std::current_exception();
                    g.unlock();
                }
                block.resize(0);
                g.lock();
                pipe->Spare.push_back(std::move(block));
                pipe->Changed.notify_all();
            }
        });
    }
    std::unique_lock<std::mutex> g(FPipe->Lock);
    FPipe->Changed.wait(g, [this] { return FPipe->Queue.size() < kBlocksQueued || FPipe->Failure; });
    if (FPipe->Failure)
        std::rethrow_exception(FPipe->Failure);
    FPipe->Queue.push_back(std::move(FBlock));
    if (!FPipe->Spare.empty()) {
        FBlock = std::move(FPipe->Spare.back());
        FPipe->Spare.pop_back();
    } else {
        FBlock = QByteArray();
    }
    g.unlock();
    FPipe->Changed.notify_all();
}

// The rest of the entry, after the blocks the thread has.
void TXLSDeflateStream::Finish() {
    StopWorker(true);
    if (FPipe && FPipe->Failure)
        std::rethrow_exception(FPipe->Failure);
    FPipe.reset();
    Deflate(FBlock.constData(), FBlock.size(), true);
    FBlock = QByteArray();
}

void TXLSDeflateStream::Deflate(const char* data, qint64 len, bool finish) {
    if (len > 0) {
        FCrc = uint32_t(crc32(FCrc, reinterpret_cast<const Bytef*>(data), uInt(len)));
        FIn += uint64_t(len);
    }
    FZ->Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    FZ->Z.avail_in = uInt(len);
    char out[kChunk];
    for (;;) {
        FZ->Z.next_out = reinterpret_cast<Bytef*>(out);
        FZ->Z.avail_out = kChunk;
        const int rc = deflate(&FZ->Z, finish ? Z_FINISH : Z_NO_FLUSH);
        const qint64 n = kChunk - qint64(FZ->Z.avail_out);
        if (n > 0) {
            if (FArchive.FStream->write(out, n) != n)
                FArchive.Fail(
                    QStringLiteral("Can not write ZIP archive: %1").arg(WriteFailureReason(*FArchive.FStream, errno)));
            FOutBytes += uint64_t(n);
        }
        if (finish ? rc == Z_STREAM_END : (FZ->Z.avail_in == 0 && FZ->Z.avail_out > 0))
            break;
        // A stream that can make no progress (one ended already) would loop for ever.
        if (rc == Z_STREAM_ERROR || (rc == Z_BUF_ERROR && n == 0))
            FArchive.Fail(QStringLiteral("deflate failed"));
    }
}

qint64 TXLSDeflateStream::writeData(const char* data, qint64 len) {
    qint64 done = 0;
    while (done < len) {
        if (FBlock.capacity() < kBlock)
            FBlock.reserve(kBlock);
        const qsizetype k = std::min<qsizetype>(len - done, kBlock - FBlock.size());
        FBlock.append(data + done, k);
        done += k;
        if (FBlock.size() >= kBlock)
            HandOver();
    }
    return len;
}
