/*
 * Turns the bytes of a compound file into a tree of TCompoundEntry objects and such a tree back
 * into bytes. TReader goes from the header to the allocation table, then to the directory, the
 * mini stream and its table, and last walks the directory links to build the entries; a step
 * relies on what the ones before it loaded. TWriter numbers the entries, places the big streams,
 * then the mini stream, its table and the directory, and closes with the allocation sectors and
 * the header. Both halves share the sector marks and the 4096-byte limit that parts small streams
 * from big ones. TCompoundFile owns the tree and creates a fresh reader or writer for a call,
 * since both gather state as they run.
 */
#include "spreadsheet/xls/BIFF_CompoundFile5.h"

#include "spreadsheet/package/XLSUtils5.h"

#include "common/src/base/UException.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// These marks stand where a sector number could stand in the tables. They lie far above real
// sector numbers, so a plain range check against the sector count also rejects a chain that runs
// into a free or reserved sector.
constexpr uint32_t FreeSect = 0xFFFFFFFF;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t DifSect = 0xFFFFFFFC;
constexpr uint32_t MaxRegSect = 0xFFFFFFFA;
constexpr uint32_t NoStream = 0xFFFFFFFF;
// A stream of 4095 bytes lives in the mini stream, one of 4096 bytes in sectors of its own.
// Reader, writer and HasBigStreams must agree on this limit.
constexpr uint32_t MiniCutoff = 4096;
const uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Numbers are put together byte by byte, so neither the byte order of the machine nor the
// alignment of p matters. The bytes are widened to unsigned before the shift, which keeps a high
// top byte from reaching a sign bit.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Does not return, so callers go on after a failed check without an else. A negative offset, the
// default, leaves the position out of the message.
[[noreturn]] void Fail(const QString& what, qint64 offset = -1) {
    if (offset >= 0)
        throw Exception(QStringLiteral("Compound file: %1 (offset %2)").arg(what).arg(offset));
    throw Exception(QStringLiteral("Compound file: %1").arg(what));
}

// Ordering of sibling names in the directory: shorter first, then by upper case.
bool NameLess(const QString& a, const QString& b) {
    // Length decides before the letters do: "ZZ" sorts before "AAA". The writer builds its search
    // trees by this order, so a change here changes where entries are linked in saved files.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

class TReader {
public:
    // Bytes and names are held by reference and FData points into the bytes, so both arguments
    // must outlive the reader.
    TReader(const QByteArray& bytes, const QStringList& inPlace)
        : FBytes(bytes), FData(reinterpret_cast<const uint8_t*>(bytes.constData())), FInPlace(inPlace) {}

    std::unique_ptr<TCompoundEntry> Read() {
        if (FBytes.size() < 512)
            Fail(QStringLiteral("file too short for a header"), FBytes.size());
        if (std::memcmp(FData, Signature, 8) != 0)
            Fail(QStringLiteral("no compound file signature"), 0);
        // The field is a power of two: 9 gives 512-byte sectors, 12 gives 4096-byte ones. The
        // value 6 demanded below means 64-byte mini sectors, a size ReadMini has built in.
        const int shift = Get16(FData + 30);
        if (shift != 9 && shift != 12)
            Fail(QStringLiteral("unsupported sector size"), 30);
        FSectorSize = 1u << shift;
        if (Get16(FData + 32) != 6)
            Fail(QStringLiteral("unsupported mini sector size"), 32);
        // The header takes up the room of one whole sector and is not counted. With 512-byte
        // sectors a file of 1300 bytes has 788 left: one full sector and a rest of 276 bytes, so
        // the count becomes 2.
        FSectorCount = uint32_t((FBytes.size() - qint64(FSectorSize)) / FSectorSize);
        if ((FBytes.size() - qint64(FSectorSize)) % FSectorSize)
            ++FSectorCount;  // a short last sector is read as far as it goes
        // Has to come before the first call of Chain, which follows the table filled here.
        ReadFat();
        // Directory.
        const std::vector<uint32_t> dirChain = Chain(Get32(FData + 48), QStringLiteral("directory"));
        // The size asked for is that of the whole chain, so unlike the end of a stream a directory
        // sector cut short by the end of the file fails here. It also makes the length a multiple
        // of the 128-byte entries.
        const QByteArray dir = Gather(dirChain, uint64_t(dirChain.size()) * FSectorSize, QStringLiteral("directory"));
        FDirCount = uint32_t(dir.size() / 128);
        if (FDirCount == 0)
            Fail(QStringLiteral("empty directory"));
        FDir = reinterpret_cast<const uint8_t*>(dir.constData());
        FDirBytes = dir;
        FDir = reinterpret_cast<const uint8_t*>(FDirBytes.constData());
        if (FDir[66] != TCompoundEntry::ceRoot)
            Fail(QStringLiteral("first directory entry is no root"));
        // Mini stream and its allocation table.
        FMiniStream = ReadBig(Get32(FDir + 116), Size(FDir), QStringLiteral("mini stream"), true);
        const uint32_t miniFatStart = Get32(FData + 60);
        // Either mark means there is no mini table. FMiniFat then stays empty, and a small stream
        // that is not empty fails in ReadMini as out of range.
        if (miniFatStart != EndOfChain && miniFatStart != FreeSect) {
            const std::vector<uint32_t> c = Chain(miniFatStart, QStringLiteral("mini allocation table"));
            const QByteArray mf = Gather(c, uint64_t(c.size()) * FSectorSize, QStringLiteral("mini allocation table"));
            FMiniFat.resize(size_t(mf.size() / 4));
            for (size_t i = 0; i < FMiniFat.size(); ++i)
                FMiniFat[i] = Get32(reinterpret_cast<const uint8_t*>(mf.constData()) + 4 * i);
        }
        auto root = std::make_unique<TCompoundEntry>();
        root->Type = TCompoundEntry::ceRoot;
        root->Name = EntryName(FDir);
        root->Clsid = QByteArray(reinterpret_cast<const char*>(FDir + 80), 16);
        FVisited.assign(FDirCount, false);
        // The root counts as visited from the start, so a link that leads back to it is reported
        // as a second link instead of being followed.
        FVisited[0] = true;
        ReadChildren(*root, Get32(FDir + 76), 1);
        return root;
    }

private:
    void ReadFat() {
        const uint32_t fatCount = Get32(FData + 44);
        // Bounds the memory reserved for the table by the size of the file before the count is
        // used.
        if (fatCount > FSectorCount)
            Fail(QStringLiteral("more allocation sectors than the file holds"), 44);
        std::vector<uint32_t> fatSectors;
        // The header has room for 109 allocation sector numbers; further ones come from the
        // extension sectors.
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(FData + 76 + 4 * i));
        uint32_t dif = Get32(FData + 68);
        uint32_t difCount = Get32(FData + 72);
        uint32_t steps = 0;
        const uint32_t perSector = FSectorSize / 4;
        while (fatSectors.size() < fatCount) {
            if (dif >= FSectorCount || dif > MaxRegSect)
                Fail(QStringLiteral("bad extension sector %1").arg(dif), 68);
            // Two limits end the walk: the number of extension sectors the header states and the
            // number of sectors in the file. A chain that loops therefore stops even when the
            // stated number is huge.
            if (++steps > difCount || steps > FSectorCount)
                Fail(QStringLiteral("extension chain too long or looping"), 68);
            const uint8_t* p = SectorPtr(dif);
            // The last slot of an extension sector is the link to the next one, not an allocation
            // sector. With 512-byte sectors that leaves 127 numbers out of 128 slots.
            for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(Get32(p + 4 * i));
            dif = Get32(p + 4 * (perSector - 1));
        }
        FFat.reserve(size_t(fatCount) * perSector);
        for (uint32_t s : fatSectors) {
            if (s >= FSectorCount)
                Fail(QStringLiteral("allocation sector %1 out of range").arg(s));
            const uint8_t* p = SectorPtr(s);
            for (uint32_t i = 0; i < perSector; ++i)
                FFat.push_back(Get32(p + 4 * i));
        }
    }

    // Start of a sector in the file; its first bytes (all of it by default)
    // must lie inside the file.
    const uint8_t* SectorPtr(uint32_t sector, qint64 bytes = -1) const {
        const qint64 offset = (qint64(sector) + 1) * FSectorSize;
        if (sector >= FSectorCount || offset + (bytes < 0 ? qint64(FSectorSize) : bytes) > FBytes.size())
            Fail(QStringLiteral("sector %1 lies beyond the end of the file (truncated)").arg(sector), offset);
        return FData + offset;
    }

    // The first size bytes of a checked chain where its sectors follow one
    // another and lie in the file; null otherwise.
    const char* Contiguous(const std::vector<uint32_t>& chain, uint64_t size) const {
        // Only the sectors needed for size are compared. For 1000 bytes and the chain 7, 8, 3 that
        // is two sectors; 7 and 8 are neighbours, so the result points at offset 8 * 512 = 4096
        // and sector 3 plays no part.
        const uint64_t sectors = (size + FSectorSize - 1) / FSectorSize;
        if (sectors == 0 || sectors > chain.size())
            return nullptr;
        for (uint64_t i = 1; i < sectors; ++i)
            if (chain[i] != chain[0] + i)
                return nullptr;
        const qint64 offset = (qint64(chain[0]) + 1) * FSectorSize;
        if (offset + qint64(size) > FBytes.size())
            return nullptr;
        return reinterpret_cast<const char*>(FData + offset);
    }

    // Follows the table from start to the end mark and returns the sector numbers in stream order;
    // a start that is the end mark gives an empty list. The range check must come before the
    // lookups in seen and FFat. Both limits are needed, since the table can have more slots than
    // the file has sectors, or fewer.
    std::vector<uint32_t> Chain(uint32_t start, const QString& what) const {
        std::vector<uint32_t> out;
        std::vector<bool> seen;
        uint32_t s = start;
        while (s != EndOfChain) {
            if (s >= FFat.size() || s >= FSectorCount)
                Fail(QStringLiteral("%1 chain: sector %2 out of range").arg(what).arg(s));
            if (seen.empty())
                seen.assign(FFat.size(), false);
            if (seen[s])
                Fail(QStringLiteral("%1 chain loops at sector %2").arg(what).arg(s));
            seen[s] = true;
            out.push_back(s);
            s = FFat[s];
        }
        return out;
    }

    QByteArray Gather(const std::vector<uint32_t>& chain, uint64_t size, const QString& what) const {
        if (size > uint64_t(chain.size()) * FSectorSize)
            Fail(QStringLiteral("%1 longer than its sector chain").arg(what));
        QByteArray out;
        out.reserve(qsizetype(size));
        for (uint32_t s : chain) {
            if (uint64_t(out.size()) >= size)
                break;
            // Asks SectorPtr for just the bytes still wanted, which lets a stream end inside a
            // short last sector. For 1300 bytes the requests are 512, 512 and 276.
            const qint64 n = qint64(std::min<uint64_t>(FSectorSize, size - uint64_t(out.size())));
            out.append(reinterpret_cast<const char*>(SectorPtr(s, n)), n);
        }
        return out;
    }

    // A stream in big sectors; inPlace: a view of the file's bytes where its
    // sectors follow one another, else a copy.
    QByteArray ReadBig(uint32_t start, uint64_t size, const QString& what, bool inPlace) const {
        if (size == 0)
            return QByteArray();
        // Stops an absurd size from the directory before memory is reserved for it.
        if (size > uint64_t(FBytes.size()))
            Fail(QStringLiteral("%1 of %2 bytes is larger than the file").arg(what).arg(size));
        const std::vector<uint32_t> chain = Chain(start, what);
        if (inPlace)
            if (const char* at = Contiguous(chain, size))
                return QByteArray::fromRawData(at, qsizetype(size));
        return Gather(chain, size, what);
    }

    // Where a stream in big sectors lies in the file, checked as Gather checks it.
    std::vector<std::pair<qint64, qint64>> Locate(uint32_t start, uint64_t size, const QString& what) const {
        std::vector<std::pair<qint64, qint64>> pieces;
        if (size == 0)
            return pieces;
        if (size > uint64_t(FBytes.size()))
            Fail(QStringLiteral("%1 of %2 bytes is larger than the file").arg(what).arg(size));
        const std::vector<uint32_t> chain = Chain(start, what);
        if (size > uint64_t(chain.size()) * FSectorSize)
            Fail(QStringLiteral("%1 longer than its sector chain").arg(what));
        uint64_t done = 0;
        for (size_t i = 0; done < size; ++i) {
            const qint64 n = qint64(std::min<uint64_t>(FSectorSize, size - done));
            const qint64 offset = SectorPtr(chain[i], n) - FData;
            // A sector that begins where the last piece ends extends that piece. With 512-byte
            // sectors, 1300 bytes in the chain 5, 6, 9 give two pieces: (3072, 1024) and (5120,
            // 276).
            if (!pieces.empty() && pieces.back().first + pieces.back().second == offset)
                pieces.back().second += n;
            else
                pieces.emplace_back(offset, n);
            done += uint64_t(n);
        }
        return pieces;
    }

    // Follows the mini table and copies up to 64 bytes a step: 100 bytes come as 64 and 36. The
    // walk ends when size is reached, not at an end mark, so a longer chain is accepted, and for
    // size 0 the start is not looked at.
    QByteArray ReadMini(uint32_t start, uint64_t size, const QString& what) const {
        QByteArray out;
        if (size > uint64_t(FMiniStream.size()))
            Fail(QStringLiteral("%1 of %2 bytes is larger than the mini stream").arg(what).arg(size));
        std::vector<bool> seen(FMiniFat.size(), false);
        uint32_t s = start;
        while (uint64_t(out.size()) < size) {
            // The whole 64-byte mini sector must lie in the mini stream, even when fewer bytes of
            // it are wanted.
            if (s >= FMiniFat.size() || qint64(s + 1) * 64 > FMiniStream.size())
                Fail(QStringLiteral("%1: mini sector %2 out of range").arg(what).arg(s));
            if (seen[s])
                Fail(QStringLiteral("%1: mini chain loops at sector %2").arg(what).arg(s));
            seen[s] = true;
            const qint64 n = qint64(std::min<uint64_t>(64, size - uint64_t(out.size())));
            out.append(FMiniStream.constData() + qint64(s) * 64, n);
            s = FMiniFat[s];
        }
        return out;
    }

    uint64_t Size(const uint8_t* e) const {
        uint64_t size = Get32(e + 120);
        // The upper half of the size counts only in files with 4096-byte sectors; with 512-byte
        // sectors it is ignored, whatever it holds.
        if (FSectorSize == 4096)
            size |= uint64_t(Get32(e + 124)) << 32;
        return size;
    }

    static QString EntryName(const uint8_t* e) {
        // The stored length is in bytes and includes the terminating zero: 10 bytes are 5 units,
        // so a name of 4 characters. The cap of 64 keeps the loop inside the name field; a length
        // of 0 or 1 gives an empty name.
        int bytes = Get16(e + 64);
        if (bytes > 64)
            bytes = 64;
        int chars = bytes / 2;
        if (chars > 0)
            --chars;  // the terminating zero
        QString name;
        for (int i = 0; i < chars; ++i)
            name.append(QChar(Get16(e + 2 * i)));
        return name;
    }

    // Reads the sibling tree that begins at id into parent and calls itself only to go down into a
    // storage, so depth counts nesting, with 1 for the children of the root. An empty storage
    // returns before the depth check.
    void ReadChildren(TCompoundEntry& parent, uint32_t id, int depth) {
        if (id == NoStream)
            return;
        if (depth > TCompoundFile::MaxDepth)
            Fail(QStringLiteral("directory nested too deeply"));
        // Walk the sibling tree without recursion on its left and right links.
        // The ids are held as their 32 bits; NoStream comes back as itself.
        TIntegerList todo;
        todo.Add(int32_t(id));
        while (todo.Count() > 0) {
            const uint32_t i = uint32_t(todo.Pop());
            if (i == NoStream)
                continue;
            if (i >= FDirCount)
                Fail(QStringLiteral("directory entry %1 out of range").arg(i));
            // FVisited covers the whole directory, not one storage, so an entry can have only one
            // parent and a loop of links cannot keep the walk going.
            if (FVisited[i])
                Fail(QStringLiteral("directory entry %1 is linked twice").arg(i));
            FVisited[i] = true;
            if (++FEntries > TCompoundFile::MaxEntries)
                Fail(QStringLiteral("too many directory entries"));
            const uint8_t* e = FDir + 128 * i;
            // The sibling links are queued before the type is looked at. Otherwise dropping an
            // unused entry would lose the siblings that hang below it.
            todo.Add(int32_t(Get32(e + 68)));
            todo.Add(int32_t(Get32(e + 72)));
            const uint8_t type = e[66];
            if (type != TCompoundEntry::ceStorage && type != TCompoundEntry::ceStream)
                continue;  // unused or unknown entries are dropped
            auto child = std::make_unique<TCompoundEntry>();
            child->Type = type;
            child->Name = EntryName(e);
            child->Clsid = QByteArray(reinterpret_cast<const char*>(e + 80), 16);
            if (type == TCompoundEntry::ceStream) {
                const uint64_t size = Size(e);
                const QString what = QStringLiteral("stream \"%1\"").arg(child->Name);
                if (size < MiniCutoff)
                    child->Data = ReadMini(Get32(e + 116), size, what);
                else if (depth == 1 && FInPlace.contains(child->Name, Qt::CaseInsensitive))
                    child->Pieces = Locate(Get32(e + 116), size, what);
                else
                    child->Data = ReadBig(Get32(e + 116), size, what, false);
            } else {
                ReadChildren(*child, Get32(e + 76), depth + 1);
            }
            parent.Children.push_back(std::move(child));
        }
        // The links in the file decide only which entries belong here; the order in memory comes
        // from this sort.
        std::sort(parent.Children.begin(), parent.Children.end(),
                  [](const auto& a, const auto& b) { return NameLess(a->Name, b->Name); });
    }

    const QByteArray& FBytes;
    const uint8_t* FData;
    const QStringList& FInPlace;
    uint32_t FSectorSize = 512;
    uint32_t FSectorCount = 0;
    // Indexed by sector number; the value is the next sector of the chain or one of the marks.
    // FMiniFat works the same way for mini sectors.
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    QByteArray FMiniStream;  // may point into FBytes
    QByteArray FDirBytes;
    const uint8_t* FDir = nullptr;
    uint32_t FDirCount = 0;
    std::vector<bool> FVisited;
    int FEntries = 0;
};

// Writer: every entry gets a directory slot; small streams go to the mini stream.
class TWriter {
public:
    TWriter() = default;
    // One stream's bytes stand in the image already, after the header's room.
    TWriter(QByteArray&& image, const TCompoundEntry* placed, qsizetype size)
        : FPlaced(placed), FPlacedSize(size), FSectors(std::move(image)) {}

    QByteArray Write(const TCompoundEntry& root) {
        // Fixes the slot numbers that FStart and the directory use, so it has to run first.
        Collect(root);
        qsizetype bytes = 0;
        for (const TCompoundEntry* e : FEntries)
            bytes += (SizeOf(e) + 511) / 512 * 512;
        // The header goes in front of the sectors once they are placed; the
        // allocation table (4 bytes a sector) and the directory follow them.
        const qsizetype room = 512 + bytes + bytes / 128 + 8 * 512;
        if (FSectors.capacity() < room)
            FSectors.reserve(room);
        // With a placed stream the image already brings the header's room and the stream's bytes
        // along.
        if (!FPlaced)
            FSectors.resize(512, '\0');
        // Stream contents: small ones in the mini stream, big ones in sectors of their own.
        std::vector<uint32_t> miniFat;
        // The small streams are only gathered here and reach the image after the big ones. That
        // keeps the first sector free for a stream placed ahead.
        const QByteArray mini = MiniStream(miniFat);
        PlaceBigStreams();
        // Then the mini stream, the mini table and the directory.
        FStart[0] = mini.isEmpty() ? EndOfChain : Place(mini);
        QByteArray miniFatBytes(int(miniFat.size() * 4), '\0');
        for (size_t i = 0; i < miniFat.size(); ++i)
            Put32(reinterpret_cast<uint8_t*>(miniFatBytes.data()) + 4 * i, miniFat[i]);
        THeaderFacts facts;
        facts.MiniFatStart = miniFat.empty() ? EndOfChain : Place(miniFatBytes);
        facts.MiniFatSectors = miniFat.empty() ? 0 : uint32_t((miniFatBytes.size() + 511) / 512);
        // The directory records the start sectors, so it is built after the streams and the mini
        // stream have theirs.
        const QByteArray dir = Directory(mini.size());
        facts.DirStart = Place(dir);
        return Finish(facts);
    }

private:
    struct THeaderFacts {
        uint32_t DirStart = 0, MiniFatStart = 0, MiniFatSectors = 0;
    };

    QByteArray MiniStream(std::vector<uint32_t>& miniFat) {
        QByteArray mini;
        for (size_t i = 1; i < FEntries.size(); ++i) {
            const TCompoundEntry* e = FEntries[i];
            if (e->Type != TCompoundEntry::ceStream || SizeOf(e) == 0 || uint64_t(SizeOf(e)) >= MiniCutoff)
                continue;
            const uint32_t first = uint32_t(mini.size() / 64);
            // A stream of 100 bytes takes two mini sectors. If 3 is the first, slot 3 gets 4 and
            // slot 4 the end mark, and 28 zeros fill up the second, so the next stream begins on a
            // 64-byte boundary.
            const uint32_t n = uint32_t((e->Data.size() + 63) / 64);
            for (uint32_t k = 0; k < n; ++k)
                miniFat.push_back(k + 1 < n ? first + k + 1 : EndOfChain);
            FStart[i] = first;
            mini.append(e->Data);
            mini.append(QByteArray(int(n * 64 - e->Data.size()), '\0'));
        }
        return mini;
    }

    void PlaceBigStreams() {
        for (size_t i = 1; i < FEntries.size(); ++i) {
            const TCompoundEntry* e = FEntries[i];
            // Empty streams are passed over here and in MiniStream, so their start stays the end
            // mark that Collect set.
            if (e->Type != TCompoundEntry::ceStream || uint64_t(SizeOf(e)) < MiniCutoff)
                continue;
            if (e == FPlaced) {
                // It is the first: its bytes follow the header's room.
                if (!FFat.empty() || FSectors.size() != 512 + FPlacedSize)
                    Fail(QStringLiteral("a stream placed ahead is not the first"));
                FStart[i] = PlaceHere(FPlacedSize);
            } else {
                FStart[i] = Place(e->Data);
            }
        }
    }

    // The allocation sectors and their extension sectors after the data, and the header.
    QByteArray Finish(const THeaderFacts& facts) {
        const uint32_t dataSectors = uint32_t(FSectors.size() / 512) - 1;
        uint32_t fat = 1, dif = 0;
        // The allocation sectors must also describe themselves and the extension sectors, so the
        // counts are repeated until they settle. With 128 data sectors the first round has a total
        // of 129 and needs 2; the second has 130 and still needs 2. Extension sectors begin with
        // the 110th allocation sector.
        for (;;) {
            const uint32_t total = dataSectors + fat + dif;
            const uint32_t needFat = (total + 127) / 128;
            const uint32_t needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
            if (needFat == fat && needDif == dif)
                break;
            fat = needFat;
            dif = needDif;
        }
        const uint32_t fatStart = dataSectors, difStart = dataSectors + fat;
        // At this point FFat has one slot for each data sector, so these marks land on the slots
        // of the sectors appended below: first the allocation sectors, then the extension ones.
        // The order must match that of the appends.
        for (uint32_t k = 0; k < fat; ++k)
            FFat.push_back(FatSect);
        for (uint32_t k = 0; k < dif; ++k)
            FFat.push_back(DifSect);
        FFat.resize(size_t(fat) * 128, FreeSect);
        // Takes the image out of the writer, which is why a writer serves for one Write only.
        QByteArray out = std::move(FSectors);
        out.reserve(out.size() + qsizetype(fat + dif) * 512);
        auto* h = reinterpret_cast<uint8_t*>(out.data());
        // Header bytes not set here keep what the image holds, so the first 512 bytes of an image
        // passed in must be zero.
        std::memcpy(h, Signature, 8);
        Put16(h + 24, 0x003E);
        Put16(h + 26, 3);
        Put16(h + 28, 0xFFFE);
        Put16(h + 30, 9);
        Put16(h + 32, 6);
        Put32(h + 44, fat);
        Put32(h + 48, facts.DirStart);
        Put32(h + 56, MiniCutoff);
        Put32(h + 60, facts.MiniFatStart);
        Put32(h + 64, facts.MiniFatSectors);
        Put32(h + 68, dif ? difStart : EndOfChain);
        Put32(h + 72, dif);
        for (int i = 0; i < 109; ++i)
            Put32(h + 76 + 4 * i, uint32_t(i) < fat ? fatStart + uint32_t(i) : FreeSect);
        QByteArray fatBytes(int(FFat.size() * 4), '\0');
        for (size_t i = 0; i < FFat.size(); ++i)
            Put32(reinterpret_cast<uint8_t*>(fatBytes.data()) + 4 * i, FFat[i]);
        out.append(fatBytes);
        for (uint32_t k = 0; k < dif; ++k) {
            QByteArray s(512, '\0');
            auto* p = reinterpret_cast<uint8_t*>(s.data());
            for (uint32_t j = 0; j < 127; ++j) {
                // The header lists numbers 0 to 108, the first extension sector 109 to 235, the
                // second goes on at 236.
                const uint32_t idx = 109 + k * 127 + j;
                Put32(p + 4 * j, idx < fat ? fatStart + idx : FreeSect);
            }
            Put32(p + 508, k + 1 < dif ? difStart + k + 1 : EndOfChain);
            out.append(s);
        }
        return out;
    }

    void Collect(const TCompoundEntry& root) {
        FEntries.push_back(&root);
        FStart.push_back(EndOfChain);
        // Goes by index because the list grows during the loop, and appending would invalidate
        // iterators. The result is breadth first: the root in slot 0, its children next, then
        // theirs. FStart grows in step, so both share the slot number.
        for (size_t i = 0; i < FEntries.size(); ++i)
            for (const auto& c : FEntries[i]->Children) {
                FEntries.push_back(c.get());
                FStart.push_back(EndOfChain);
            }
    }

    // Goes by Data, not Pieces: apart from the placed stream, an entry whose bytes were left in
    // the file counts as empty until its Data is filled.
    qsizetype SizeOf(const TCompoundEntry* e) const { return e == FPlaced ? FPlacedSize : e->Data.size(); }

    uint32_t Place(const QByteArray& data) {
        FSectors.append(data);
        return PlaceHere(data.size());
    }

    // Sectors for the size bytes at the end of the image.
    uint32_t PlaceHere(qsizetype size) {
        // Relies on the image being a multiple of 512 long before the bytes were added. For 5000
        // bytes right after the header, (5512 - 5000) / 512 - 1 gives sector 0; ten sectors are
        // chained and 120 zeros appended, so the next stream gets sector 10. FFat gains as many
        // slots as the image gains sectors, which keeps the two aligned.
        const uint32_t first = uint32_t((FSectors.size() - size) / 512) - 1;
        const uint32_t n = uint32_t((size + 511) / 512);
        for (uint32_t k = 0; k < n; ++k)
            FFat.push_back(k + 1 < n ? first + k + 1 : EndOfChain);
        FSectors.append(QByteArray(int(n * 512 - size), '\0'));
        return first;
    }

    QByteArray Directory(qsizetype miniSize) {
        const size_t count = FEntries.size();
        std::vector<uint32_t> left(count, NoStream), right(count, NoStream), child(count, NoStream);
        std::vector<uint32_t> index(count);
        // Slot numbers: the order Collect gave.
        for (size_t i = 0; i < count; ++i) {
            const TCompoundEntry* e = FEntries[i];
            if (!e->IsStorage() || e->Children.empty())
                continue;
            std::vector<uint32_t> kids;
            for (size_t j = 0; j < count; ++j)
                for (const auto& c : e->Children)
                    if (FEntries[j] == c.get())
                        kids.push_back(uint32_t(j));
            // Children may stand in any order in memory, as new ones are appended, but a search in
            // the tree depends on this order.
            std::sort(kids.begin(), kids.end(),
                      [&](uint32_t a, uint32_t b) { return NameLess(FEntries[a]->Name, FEntries[b]->Name); });
            // A balanced tree of black nodes.
            std::function<uint32_t(int, int)> build = [&](int lo, int hi) -> uint32_t {
                if (lo > hi)
                    return NoStream;
                // The middle child becomes the node and the halves its subtrees, which keeps the
                // tree shallow. Three children a, b, c give b with a on the left and c on the
                // right; an empty half gives NoStream.
                const int mid = (lo + hi) / 2;
                const uint32_t node = kids[size_t(mid)];
                left[node] = build(lo, mid - 1);
                right[node] = build(mid + 1, hi);
                return node;
            };
            child[i] = build(0, int(kids.size()) - 1);
        }
        // Four entries of 128 bytes fill a 512-byte sector, so 5 entries take 8 slots.
        const size_t slotCount = (count + 3) / 4 * 4;
        QByteArray dir(int(slotCount * 128), '\0');
        for (size_t i = 0; i < slotCount; ++i) {
            auto* e = reinterpret_cast<uint8_t*>(dir.data()) + 128 * i;
            // Set for the unused slots too, because a zero left there would be a link to entry 0,
            // the root.
            Put32(e + 68, NoStream);
            Put32(e + 72, NoStream);
            Put32(e + 76, NoStream);
            if (i >= count)
                continue;
            const TCompoundEntry* src = FEntries[i];
            // The name field has 64 bytes: 31 characters and the terminating zero, which the zero
            // fill provides. The length stored below counts that zero, so "Book" gives 10.
            const QString name = src->Name.left(31);
            for (int k = 0; k < name.size(); ++k)
                Put16(e + 2 * k, name.at(k).unicode());
            Put16(e + 64, uint16_t((name.size() + 1) * 2));
            e[66] = i == 0 ? uint8_t(TCompoundEntry::ceRoot) : src->Type;
            e[67] = 1;  // black
            Put32(e + 68, left[i]);
            Put32(e + 72, right[i]);
            Put32(e + 76, child[i]);
            if (src->Clsid.size() == 16)
                std::memcpy(e + 80, src->Clsid.constData(), 16);
            if (i == 0) {
                Put32(e + 116, FStart[0]);
                Put32(e + 120, uint32_t(miniSize));
            } else if (src->Type == TCompoundEntry::ceStream) {
                Put32(e + 116, SizeOf(src) == 0 ? EndOfChain : FStart[i]);
                Put32(e + 120, uint32_t(SizeOf(src)));
            }
        }
        return dir;
    }

    const TCompoundEntry* FPlaced = nullptr;
    qsizetype FPlacedSize = 0;
    std::vector<const TCompoundEntry*> FEntries;
    std::vector<uint32_t> FStart;
    std::vector<uint32_t> FFat;
    QByteArray FSectors;  // the header's place, then the sectors
};

}  // namespace

// The pointer returned still belongs to this entry and dies when the child is removed or replaced
// by AddStorage.
TCompoundEntry* TCompoundEntry::Find(const QString& name) const {
    for (const auto& c : Children)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// An existing child is reused, so its place, its Clsid and pointers to it stay valid, while its
// own children are dropped. Pieces is cleared so that the entry does not go on pointing at old
// bytes in a file.
TCompoundEntry* TCompoundEntry::AddStream(const QString& name, const QByteArray& data) {
    TCompoundEntry* e = Find(name);
    if (!e) {
        Children.push_back(std::make_unique<TCompoundEntry>());
        e = Children.back().get();
    }
    e->Name = name;
    e->Type = ceStream;
    e->Children.clear();
    e->Data = data;
    e->Pieces.clear();
    return e;
}

TCompoundEntry* TCompoundEntry::AddStorage(const QString& name) {
    // A storage or stream of that name goes with all it contains; the new storage is empty and
    // stands last.
    Remove(name);
    Children.push_back(std::make_unique<TCompoundEntry>());
    TCompoundEntry* e = Children.back().get();
    e->Name = name;
    e->Type = ceStorage;
    return e;
}

bool TCompoundEntry::Remove(const QString& name) {
    for (auto it = Children.begin(); it != Children.end(); ++it)
        if ((*it)->Name.compare(name, Qt::CaseInsensitive) == 0) {
            Children.erase(it);
            return true;
        }
    return false;
}

// Copies the whole subtree. Pieces are offsets, so in the copy they still refer to the same file
// bytes.
std::unique_ptr<TCompoundEntry> TCompoundEntry::Clone() const {
    auto e = std::make_unique<TCompoundEntry>();
    e->Name = Name;
    e->Type = Type;
    e->Clsid = Clsid;
    e->Data = Data;
    e->Pieces = Pieces;
    for (const auto& c : Children)
        e->Children.push_back(c->Clone());
    return e;
}

TCompoundFile::TCompoundFile() { Clear(); }

void TCompoundFile::Clear() {
    FRoot = std::make_unique<TCompoundEntry>();
    FRoot->Type = TCompoundEntry::ceRoot;
    FRoot->Name = QStringLiteral("Root Entry");
}

// Looks at the first eight bytes only; a true result does not mean that the file can be read.
bool TCompoundFile::IsCompoundFile(const QByteArray& head) {
    return head.size() >= 8 && std::memcmp(head.constData(), Signature, 8) == 0;
}

void TCompoundFile::LoadFromBytes(const QByteArray& bytes, const QStringList& inPlace) {
    TReader reader(bytes, inPlace);
    // Assigned only once Read has succeeded, so after an exception the former tree is still there.
    // On success, pointers into the former tree are dead.
    FRoot = reader.Read();
}

void TCompoundFile::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open file \"%1\": %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    try {
        // No names are passed for reading in place: the bytes go away at the end of this function,
        // so the streams are copied into the tree.
        LoadFromBytes(bytes);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("%1: %2").arg(fileName, e.Message()));
    }
}

QByteArray TCompoundFile::SaveToBytes() const {
    TWriter w;
    return w.Write(*FRoot);
}

bool TCompoundFile::HasBigStreams() const {
    // Uses a list of its own instead of recursion. The answer rests on Data, so a stream that has
    // only Pieces does not count.
    std::vector<const TCompoundEntry*> open{FRoot.get()};
    while (!open.empty()) {
        const TCompoundEntry* e = open.back();
        open.pop_back();
        if (e->Type == TCompoundEntry::ceStream && uint64_t(e->Data.size()) >= MiniCutoff)
            return true;
        for (const auto& c : e->Children)
            open.push_back(c.get());
    }
    return false;
}

QByteArray TCompoundFile::SaveToBytes(QByteArray&& image, const TCompoundEntry* placed, qsizetype size) const {
    // The image is moved into the writer, so the caller must not count on its contents afterwards.
    // The placed entry is recognised by address and has to be part of this very tree, not of a
    // clone.
    TWriter w(std::move(image), placed, size);
    return w.Write(*FRoot);
}
