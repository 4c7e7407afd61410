/*
 * Turns a JSON file or byte array into text, and supplies the text buffers and shared strings that
 * JSON code works with. Loading runs in steps: LoadBytesFromFile reads the bytes,
 * DetectJSONEncoding judges the encoding from the first few of them, and BytesToText skips the
 * mark and decodes the rest. TWriteOnlyBlockStream collects output in a chain of blocks, and
 * TStringUnifier is a hash table that keeps one instance of each text. One process-wide
 * TSharedPools holds a spare stream and two tables in atomic slots; whoever takes an object out of
 * its slot is its sole user until it is put back.
 */
#include "common/src/json/qlUtils.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlXXHash.h"

namespace {
// 2,146,435,072 bytes, one MiB short of 2 GiB. The tests use >=, so a file of exactly this size is
// already refused.
constexpr qint64 kMaxFileSize = qint64(2047) * 1024 * 1024;
}  // namespace

QByteArray LoadBytesFromFile(const QString& fileName) {
    QFile file(fileName);
    // A missing file is no error here: it gives an empty array, which is detected as UTF-8 and
    // decoded to an empty text.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EqlJSONException(QStringLiteral("Can not open file \"") + fileName + QStringLiteral("\": ") +
                               file.errorString());
    const qint64 size = file.size();
    if (size >= kMaxFileSize)
        throw EqlJSONException(QStringLiteral("File too large to load as one JSON document (") + QString::number(size) +
                               QStringLiteral(" bytes): ") + fileName);
    // Read in place up to the size found; a file that grew meanwhile goes on in chunks.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 filled = 0;
    char chunk[16384];
    // For a file of 10 bytes the first read fills the buffer, the second goes to chunk, returns 0
    // and ends the loop. A file that reports size 0 is full from the start, so whatever it yields
    // comes through chunk.
    for (;;) {
        // Once full, a small read tells the end from more data, so the buffer
        // is not grown (and copied) just to find the end.
        const bool full = filled == bytes.size();
        const qint64 n =
            full ? file.read(chunk, sizeof chunk) : file.read(bytes.data() + filled, bytes.size() - filled);
        if (n < 0)
            throw EqlJSONException(QStringLiteral("Can not read file \"") + fileName + QStringLiteral("\": ") +
                                   file.errorString());
        if (n == 0)
            break;
        // Appending n bytes and adding n to filled keeps both sizes equal, so full stays true for
        // the rest of the loop.
        if (full) {
            if (bytes.size() + n >= kMaxFileSize)
                throw EqlJSONException(QStringLiteral("File too large to load as one JSON document: ") + fileName);
            bytes.append(chunk, qsizetype(n));
        }
        filled += n;
    }
    // If the file gave fewer bytes than its size announced, the tail was never initialized and
    // must not reach the caller.
    bytes.truncate(qsizetype(filled));
    return bytes;
}

qint64 FirstInvalidUtf8OfFile(const QByteArray& bytes) {
    return DetectJSONEncoding(bytes).Encoding == TqlJSONEncoding::Utf8 ? FirstInvalidUtf8(bytes) : -1;
}

QString LoadTextFromFile(const QString& fileName, qint64* firstInvalidUtf8) {
    const QByteArray bytes = LoadBytesFromFile(fileName);
    // Set before decoding, so the caller has the offset even when BytesToText raises an exception.
    if (firstInvalidUtf8)
        *firstInvalidUtf8 = FirstInvalidUtf8OfFile(bytes);
    try {
        return BytesToText(bytes);
    } catch (const EqlJSONException& e) {
        // BytesToText knows only the bytes, so the file name is added to its message here.
        throw EqlJSONException(e.Message() + QStringLiteral(", in file ") + fileName);
    }
}

TqlJSONTextEncoding DetectJSONEncoding(QByteArrayView head) {
    using E = TqlJSONEncoding;
    const auto* b = reinterpret_cast<const unsigned char*>(head.data());
    const qsizetype n = head.size();
    // The length is compared first, so a head shorter than the mark is never read past its end.
    const auto starts = [&](std::initializer_list<unsigned char> mark) {
        return n >= qsizetype(mark.size()) && std::equal(mark.begin(), mark.end(), b);
    };
    // The UTF-32 marks first: FF FE 00 00 is no UTF-16 text, which never begins with U+0000.
    if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return {E::Utf32BE, 4};
    if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return {E::Utf32LE, 4};
    if (starts({0xEF, 0xBB, 0xBF}))
        return {E::Utf8, 3};
    if (starts({0xFE, 0xFF}))
        return {E::Utf16BE, 2};
    if (starts({0xFF, 0xFE}))
        return {E::Utf16LE, 2};
    // As Python's json module tells them apart; a NUL first is UTF-16BE only
    // as "00 xx 00" and UTF-32BE only as "00 00 00 xx".
    if (n >= 4 && b[0] == 0) {
        // An opening brace and a quote in UTF-16BE are 00 7B 00 22 and match here; a brace in
        // UTF-32BE is 00 00 00 7B and matches the next test.
        if (b[1] != 0 && b[2] == 0)
            return {E::Utf16BE, 0};
        if (b[1] == 0 && b[2] == 0 && b[3] != 0)
            return {E::Utf32BE, 0};
        return {E::Unknown, 0};
    }
    // The first byte is not NUL here. 7B 00 22 00 has a third byte that is set and is UTF-16LE; 7B
    // 00 00 00 is UTF-32LE.
    if (n >= 4 && b[1] == 0)
        return {b[2] != 0 || b[3] != 0 ? E::Utf16LE : E::Utf32LE, 0};
    // Two bytes can hold one UTF-16 character, such as the digit 1: 00 31 is big-endian, 31 00
    // little-endian.
    if (n == 2 && b[0] == 0)
        return {b[1] != 0 ? E::Utf16BE : E::Unknown, 0};
    if (n == 2 && b[1] == 0)
        return {E::Utf16LE, 0};
    // Left over are an empty text, texts of one or three bytes, and those without a NUL in the
    // first two bytes. All count as UTF-8 unless the first byte is NUL.
    return {n > 0 && b[0] == 0 ? E::Unknown : E::Utf8, 0};
}

QString JSONEncodingName(TqlJSONEncoding encoding) {
    switch (encoding) {
    case TqlJSONEncoding::Utf8: return QStringLiteral("UTF-8");
    case TqlJSONEncoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case TqlJSONEncoding::Utf16BE: return QStringLiteral("UTF-16BE");
    case TqlJSONEncoding::Utf32LE: return QStringLiteral("UTF-32LE");
    case TqlJSONEncoding::Utf32BE: return QStringLiteral("UTF-32BE");
    default: return QStringLiteral("unknown");
    }
}

namespace {
// The offset of the first UTF-32 unit that is no character (a surrogate, a
// value past U+10FFFF, or bytes short of a unit at the end); -1 when none.
qsizetype FirstInvalidUtf32(QByteArrayView bytes, bool bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // Rounded down to whole units: of 10 bytes 8 are checked, and if those are valid the result is
    // 8, where the incomplete unit starts.
    const qsizetype whole = bytes.size() / 4 * 4;
    for (qsizetype i = 0; i < whole; i += 4) {
        const uint32_t u = bigEndian
                               ? (uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3])
                               : (uint32_t(b[i + 3]) << 24 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 1]) << 8 | b[i]);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return i;
    }
    return whole < bytes.size() ? whole : -1;
}
}  // namespace

QString BytesToText(const QByteArray& bytes) {
    const TqlJSONTextEncoding e = DetectJSONEncoding(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(e.MarkSize);
    // Only the leading mark is skipped: a second U+FEFF is text, as the parse
    // from bytes sees it (the decoders would otherwise drop it too).
    const auto decode = [&](QStringDecoder::Encoding encoding) {
        // Stateless makes a sequence cut off at the end an error of this call instead of bytes
        // held back for a next one.
        QStringDecoder d(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return QString(d.decode(body));
    };
    switch (e.Encoding) {
    case TqlJSONEncoding::Utf16LE: return decode(QStringDecoder::Utf16LE);
    case TqlJSONEncoding::Utf16BE: return decode(QStringDecoder::Utf16BE);
    case TqlJSONEncoding::Utf32LE:
    case TqlJSONEncoding::Utf32BE: {
        const bool big = e.Encoding == TqlJSONEncoding::Utf32BE;
        // Checked ahead of decoding, while the offset of the bad unit is still known. The mark
        // size is added because body starts after the mark: a bad first unit behind a UTF-32 mark
        // is reported at offset 4.
        if (const qsizetype at = FirstInvalidUtf32(body, big); at >= 0)
            throw EqlJSONException(QStringLiteral("The text is not valid ") + JSONEncodingName(e.Encoding) +
                                   QStringLiteral(": the bytes at offset ") + QString::number(at + e.MarkSize) +
                                   QStringLiteral(" are no character"));
        return decode(big ? QStringDecoder::Utf32BE : QStringDecoder::Utf32LE);
    }
    case TqlJSONEncoding::Unknown:
        throw EqlJSONException(
            QStringLiteral("The text begins with a NUL byte: it is no JSON text in UTF-8, UTF-16 or UTF-32"));
    // QString::fromUtf8 drops a leading U+FEFF. Without a mark there is none to drop, but after a
    // skipped mark a second one must survive, so that case goes through the decoder.
    default: return e.MarkSize ? decode(QStringDecoder::Utf8) : QString::fromUtf8(bytes);
    }
}

QString FastIntToStr(int n) { return QString::number(n); }

QString LowerCaseText(const QString& text) { return QLocale().toLower(text); }

int TextToIndex(const QString& text) {
    // The longest 32-bit integer, -2147483648, has 11 characters. The bound also keeps the copy
    // below inside buf.
    if (text.isEmpty() || text.size() > 12)
        return -1;
    char buf[16];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Narrowing to char would otherwise turn a foreign character into a digit: U+0131 would
        // become 0x31, the digit 1.
        if (c > 0x7F)
            return -1;
        buf[i] = char(c);
    }
    int value = -1;
    const char* end = buf + text.size();
    const auto r = std::from_chars(buf, end, value);
    // The whole text must be used up, so "12a" fails. from_chars accepts neither leading blanks
    // nor a plus sign, and reports a value beyond 32 bits through ec.
    if (r.ec != std::errc() || r.ptr != end)
        return -1;
    return value;
}

// ---- TWriteOnlyBlockStream

struct TWriteOnlyBlockStream::TBlock {
    TBlock* Next;
    uint32_t Used;
    // Counts data bytes only, without this header.
    uint32_t Capacity;
    // The data follows the header in the same allocation. With 8-byte pointers the header takes 16
    // bytes, which is what kBlockData leaves free in a block of kBlockSize.
    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

namespace {
[[noreturn]] void NotAllowed() { throw EqlJSONException(QStringLiteral("not allowed")); }
}  // namespace

void JSONAssertionFailure(const char* unit, const char* what) {
    throw EqlJSONException(QStringLiteral("Assertion failure (") + QLatin1String(unit) + QStringLiteral("): ") +
                           QLatin1String(what));
}

// The chain starts with an empty block because Write uses FLast without a null check.
TWriteOnlyBlockStream::TWriteOnlyBlockStream() { FFirst = FLast = NewBlock(kBlockData); }

TWriteOnlyBlockStream::~TWriteOnlyBlockStream() { FreeBlocks(); }

// The data area stays uninitialized; Used tells how much of it is valid. The capacity must fit 32
// bits, which the size limit in Write ensures.
TWriteOnlyBlockStream::TBlock* TWriteOnlyBlockStream::NewBlock(size_t capacity) {
    void* memory = std::malloc(sizeof(TBlock) + capacity);
    if (!memory)
        throw std::bad_alloc();
    auto* block = static_cast<TBlock*>(memory);
    block->Next = nullptr;
    block->Used = 0;
    block->Capacity = uint32_t(capacity);
    return block;
}

// Leaves no block at all, so a caller that keeps the stream must add one before the next Write, as
// Clear does.
void TWriteOnlyBlockStream::FreeBlocks() {
    for (TBlock* b = FFirst; b;) {
        TBlock* next = b->Next;
        std::free(b);
        b = next;
    }
    FFirst = FLast = nullptr;
    FTotal = 0;
}

// Fills the last block, then puts the rest into one new block. After 8,000 bytes in a new stream,
// a write of 1,000 puts 176 bytes into the first block and 824 into a second.
void TWriteOnlyBlockStream::Write(const void* data, size_t count) {
    if (count == 0)
        return;
    if (count > size_t(std::numeric_limits<uint32_t>::max()) - kBlockSize)
        throw EqlJSONException(QStringLiteral("Write of %1 bytes is too large for a block stream").arg(count));
    const char* p = static_cast<const char*>(data);
    const size_t whole = count;
    size_t room = FLast->Capacity - FLast->Used;
    // A write is not split over an empty block. A first write of 10,000 bytes leaves the initial
    // block empty in the chain and goes whole into a block of 10,000, so readers of the chain must
    // accept blocks with Used 0.
    if (count > room && FLast->Used > 0) {
        std::memcpy(FLast->Data() + FLast->Used, p, room);
        FLast->Used += uint32_t(room);
        p += room;
        count -= room;
        room = 0;
    }
    if (count > room) {
        // The threshold applies to what is left after the split: 5,000 bytes get a block of
        // exactly 5,000, full at once, while 3,000 get a normal block with room for later writes.
        TBlock* block = NewBlock(count > kExactBlockThreshold ? count : kBlockData);
        FLast->Next = block;
        FLast = block;
    }
    std::memcpy(FLast->Data() + FLast->Used, p, count);
    FLast->Used += uint32_t(count);
    // Adds the original length, since count was reduced if the write was split.
    FTotal += int64_t(whole);
}

size_t TWriteOnlyBlockStream::Read(void*, size_t) { NotAllowed(); }

int64_t TWriteOnlyBlockStream::Seek(int64_t offset, TOrigin origin) {
    if (offset != 0 || origin != TOrigin::Current)
        NotAllowed();
    return FTotal;
}

QByteArray TWriteOnlyBlockStream::ToBytes() const {
    QByteArray bytes;
    bytes.reserve(qsizetype(FTotal));
    for (TBlock* b = FFirst; b; b = b->Next)
        bytes.append(b->Data(), qsizetype(b->Used));
    return bytes;
}

QString TWriteOnlyBlockStream::ToString() const {
    // Text is stored as two-byte UTF-16 units, so an odd total means that something other than
    // whole characters was written.
    if (FTotal % 2 != 0)
        JSONAssertionFailure("common/src/json/qlUtils", "odd byte count of a text stream");
    // The copy below has no bounds check: it relies on FTotal being the sum of Used over all
    // blocks.
    QString text(qsizetype(FTotal / 2), Qt::Uninitialized);
    char* out = reinterpret_cast<char*>(text.data());
    for (TBlock* b = FFirst; b; b = b->Next) {
        std::memcpy(out, b->Data(), b->Used);
        out += b->Used;
    }
    return text;
}

void TWriteOnlyBlockStream::Clear() {
    FreeBlocks();
    FFirst = FLast = NewBlock(kBlockData);
}

std::vector<size_t> TWriteOnlyBlockStream::BlockCapacities() const {
    std::vector<size_t> sizes;
    for (TBlock* b = FFirst; b; b = b->Next)
        sizes.push_back(b->Capacity);
    return sizes;
}

namespace {

// Pools shared by every parse and writer; each slot is taken by exchanging it
// with null and given back by storing into it.
struct TSharedPools {
    // Null means that no spare stream is waiting; for TableSlots null means that the table is in
    // use.
    std::atomic<TWriteOnlyBlockStream*> StreamSlot{nullptr};
    TStringUnifier Tables[2];
    std::atomic<TStringUnifier*> TableSlots[2] = {&Tables[0], &Tables[1]};
    // Filled once in the constructor and only read afterwards, so these strings need no slot.
    QString OneChar[128];

    TSharedPools() {
        for (int c = 0; c < 128; ++c)
            OneChar[c] = QString(QChar(char16_t(c)));
    }
    ~TSharedPools() { delete StreamSlot.exchange(nullptr); }
};

// The pools are built on first use; C++ makes the initialization of a local static thread-safe.
TSharedPools& Pools() {
    static TSharedPools pools;
    return pools;
}

// Takes a unifier table from its pool slot; gives it back when done.
class TTableLease {
public:
    // Tries both slots in turn and yields until one is free. Exchanging null into a slot already
    // taken changes nothing.
    TTableLease() {
        TSharedPools& pools = Pools();
        for (;;) {
            for (int i = 0; i < 2; ++i)
                if ((FTable = pools.TableSlots[i].exchange(nullptr))) {
                    FSlot = i;
                    return;
                }
            std::this_thread::yield();
        }
    }
    // Waits for one particular table, as TidyStringUnifiers needs. A thread that already holds
    // this slot would wait for itself forever.
    explicit TTableLease(int slot) : FSlot(slot) {
        while (!(FTable = Pools().TableSlots[slot].exchange(nullptr)))
            std::this_thread::yield();
    }
    // The atomic store also makes the changes to the table visible to the thread that takes it
    // next.
    ~TTableLease() { Pools().TableSlots[FSlot].store(FTable); }
    TStringUnifier* operator->() const { return FTable; }

private:
    TStringUnifier* FTable = nullptr;
    int FSlot = 0;
};

uint32_t UnifierHash(QStringView text) {
    const uint32_t h = TextHash(text);
    return h ? h : 1;  // 0 marks an empty bucket
}

}  // namespace

TWriteOnlyBlockStream* AcquireBlockStream() {
    if (TWriteOnlyBlockStream* stream = Pools().StreamSlot.exchange(nullptr))
        return stream;
    return new TWriteOnlyBlockStream;
}

// Clears the stream first, because AcquireBlockStream hands out the slot's content as it is. The
// exchange returns the stream that was waiting there, if any, and it is deleted, so at most one
// stays idle.
void ReleaseBlockStream(TWriteOnlyBlockStream* stream) {
    if (!stream)
        return;
    stream->Clear();
    delete Pools().StreamSlot.exchange(stream);
}

// ---- TStringUnifier

int TStringUnifier::Clear() {
    const int count = FCount;
    // The count must be a power of two, since Find and Grow use size - 1 as a mask. This also
    // shrinks a table that had grown.
    FBuckets.assign(64, TBucket());
    FCount = 0;
    return count;
}

QString TStringUnifier::Unify(QStringView text) { return Find(text, UnifierHash(text), nullptr); }
QString TStringUnifier::Unify(const QString& text) { return Find(text, UnifierHash(text), &text); }

// Probes from hash & mask onward to an equal text or an empty bucket; with 64 buckets, hash 130
// starts at bucket 2. Growing at 5/8 full guarantees an empty bucket, without which the loop would
// not end for a new text.
QString TStringUnifier::Find(QStringView text, uint32_t hash, const QString* owned) {
    const size_t mask = FBuckets.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        TBucket& b = FBuckets[i];
        if (b.Hash == 0) {
            b.Hash = hash;
            // Given a QString, the table shares its data; a view does not own its characters, so
            // they must be copied.
            b.Text = owned ? *owned : text.toString();
            // Taken before Grow, which replaces the bucket array and leaves b dangling.
            QString result = b.Text;
            // With 64 buckets the 40th text doubles the table to 128, and the 80th doubles it
            // again.
            if (++FCount >= int(FBuckets.size() / 8 * 5))
                Grow();
            return result;
        }
        if (b.Hash == hash && b.Text.size() == text.size() && QStringView(b.Text) == text)
            return b.Text;
    }
}

void TStringUnifier::Grow() {
    std::vector<TBucket> old(FBuckets.size() * 2);
    // After the swap FBuckets is the larger, empty array and old holds the texts, so the mask must
    // be computed afterwards.
    old.swap(FBuckets);
    const size_t mask = FBuckets.size() - 1;
    for (TBucket& b : old) {
        if (b.Hash == 0)
            continue;
        // The stored hash is reused and texts are not compared, as those in the table are already
        // distinct. Hash 66 moves from starting bucket 2 of 64 to bucket 66 of 128.
        size_t i = b.Hash & mask;
        while (FBuckets[i].Hash != 0)
            i = (i + 1) & mask;
        FBuckets[i].Hash = b.Hash;
        FBuckets[i].Text = std::move(b.Text);
    }
}

QString UnifyString(QStringView text) {
    if (text.isEmpty())
        return {};
    if (text.size() == 1 && text.front().unicode() < 0x80)
        return Pools().OneChar[text.front().unicode()];
    // The lease lasts until the result has been made. The two tables are independent, so an equal
    // text may be held once in each.
    TTableLease table;
    return table->Unify(text);
}

QString UnifyString(const QString& text) {
    if (text.isEmpty())
        return {};
    if (text.size() == 1 && text.front().unicode() < 0x80)
        return Pools().OneChar[text.front().unicode()];
    TTableLease table;
    return table->Unify(text);
}

int TidyStringUnifiers() {
    int count = 0;
    for (int slot = 0; slot < 2; ++slot) {
        // Only one table is held at a time, so other threads can go on with the other one. Texts
        // already handed out stay valid, because QString data is reference-counted.
        TTableLease table(slot);
        count += table->Clear();
    }
    return count;
}
