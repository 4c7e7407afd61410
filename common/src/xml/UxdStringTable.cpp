/*
 * Keeps UTF-8 texts under ids counted from 1 and finds the id of a known text through a hash index
 * probed linearly. Interning hashes the text, probes for it and appends it when new; texts, hashes
 * and slots share one count, and an id minus 1 is the position of its text and hash. Long texts
 * may move to a UTF-16 form, which leaves their byte string empty until the sorted list is asked
 * for. References and list pointers into the table end with Clear, or with Truncate for the texts
 * it drops.
 */
#include "common/src/xml/UxdStringTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include <QStringDecoder>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "platform/UMemoryPages.h"

int TxdString::Compare(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const size_t n = a.size();
    if (n == 0)
        return 0;
    auto cmp = [&](size_t i) -> int {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        return x == y ? 0 : (x < y ? -1 : 1);
    };
    if (int c = cmp(0))
        return c;
    size_t lo = 1;
    size_t hi = n - 1;
    // For four bytes the order of comparison is 0, 3, 1, 2. A single byte gives lo 1 and hi 0, so
    // the loop is not entered.
    while (lo <= hi && hi >= 1) {
        if (int c = cmp(hi))
            return c;
        if (lo == hi)
            break;
        if (int c = cmp(lo))
            return c;
        ++lo;
        --hi;
    }
    return 0;
}

bool TxdStringList::Find(std::string_view text, int& index) const {
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        const int c = TxdString::Compare(FItems[size_t(middle)]->Data, text);
        if (c < 0) {
            low = middle + 1;
        } else if (c == 0) {
            index = middle;
            return true;
        } else {
            high = middle;
        }
    }
    index = low;
    return false;
}

namespace {

// A fast hash of the bytes, eight at a time.
uint32_t HashOf(std::string_view text) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const char* p = text.data();
    size_t n = text.size();
    // The length enters the seed because the tail is padded with zeros: a text and the same text
    // with a zero byte added would otherwise load the same last word.
    uint64_t h = 0xA0761D6478BD642FULL ^ (n * kMul);
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * kMul;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return uint32_t(h);
}

// Texts of this size and more are kept by WideString in their UTF-16 form alone.
constexpr size_t LongText = size_t(1) << 20;

// Well-formed UTF-8 (no overlong form, surrogate, or code point beyond
// U+10FFFF) that does not start with U+FEFF, which the decoding drops: text
// that decodes to UTF-16 and back to the same bytes.
bool RoundTrips(std::string_view text) {
    return text.substr(0, 3) != "\xEF\xBB\xBF" &&
           FirstInvalidUtf8(QByteArrayView(text.data(), qsizetype(text.size()))) < 0;
}

// Decodes the bytes a step at a time, giving back each step once decoded:
// the bytes read as zeros afterwards.
QString DecodeGivingBack(std::string& bytes) {
    constexpr size_t Step = size_t(1) << 20;
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so the byte count is room enough
    // and the rest is cut off at the end.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QStringDecoder decoder(QStringConverter::Utf8);
    QChar* out = text.data();
    for (size_t from = 0; from < bytes.size(); from += Step) {
        const size_t n = std::min(Step, bytes.size() - from);
        // The decoder keeps its state between steps, so a character cut by a step's edge is
        // completed by the next one.
        out = decoder.appendToBuffer(out, QByteArrayView(bytes.data() + from, qsizetype(n)));
        // From a step back: the page across the edge goes too.
        const size_t back = from >= Step ? from - Step : 0;
        MemoryPages::Discard(bytes.data() + back, qsizetype(from + n - back));
    }
    text.truncate(out - text.constData());
    return text;
}

}  // namespace

// Needs a non-empty index with a free slot, or the probe would not end; Add keeps it at most half
// full. A text held as UTF-16 alone has empty Data and does not match, so interning it again gives
// a second id.
size_t TxdStringTable::SlotOf(std::string_view text, uint32_t hash) const {
    const size_t mask = FSlots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int32_t id = FSlots[slot];
        if (id == 0)
            return slot;
        if (FHashes[size_t(id) - 1] == hash && At(size_t(id) - 1).Data == text)
            return slot;
    }
}

template <typename Text>
int32_t TxdStringTable::InternText(Text&& text) {
    if (text.empty())
        return 0;
    // The mask in SlotOf is the size less one, so the index must exist before the first probe.
    if (FSlots.empty())
        Grow();
    const std::string_view view(text);
    const uint32_t hash = HashOf(view);
    const size_t slot = SlotOf(view, hash);
    if (FSlots[slot] != 0)
        return FSlots[slot];
    return Add(std::string(std::forward<Text>(text)), slot, hash);
}

int32_t TxdStringTable::Intern(std::string_view text) { return InternText(text); }

int32_t TxdStringTable::InternOwned(std::string&& text) { return InternText(std::move(text)); }

// The stored hash 0 is a placeholder that keeps FHashes in step with the ids; Grow and Truncate
// pass over it because the text is not indexed.
int32_t TxdStringTable::AddText(std::string&& text) { return text.empty() ? 0 : Append(std::move(text), 0, false); }

int32_t TxdStringTable::Add(std::string&& text, size_t slot, uint32_t hash) {
    const int32_t id = Append(std::move(text), hash, true);
    FSlots[slot] = id;
    // Texts from AddText count here too, though they take no slot. With 64 slots and interned
    // texts only, the 33rd makes 66 > 64 and the index grows to 128.
    if (FCount * 2 > FSlots.size())
        Grow();  // at most half full
    return id;
}

int32_t TxdStringTable::Append(std::string&& text, uint32_t hash, bool indexed) {
    if (FCount >= size_t(std::numeric_limits<int32_t>::max() - 1))
        throw Exception(QStringLiteral("XML string table is full"));
    const int32_t id = int32_t(FCount) + 1;
    // The reserve keeps a block's strings from moving as it fills. Id 1025 has index 1024, so it
    // opens the second block at position 0.
    if ((FCount & (kBlock - 1)) == 0) {
        FBlocks.emplace_back();
        FBlocks.back().reserve(kBlock);
    }
    FHashes.push_back(hash);
    FBytes += int64_t(text.size());
    FBlocks.back().emplace_back(id, std::move(text), indexed);
    ++FCount;
    FSortedValid = false;
    return id;
}

void TxdStringTable::Grow() {
    std::vector<int32_t> table(std::max<size_t>(FSlots.size() * 2, 64), 0);
    const size_t mask = table.size() - 1;
    // Works from the stored hashes, so a text whose bytes were given back still gets its slot.
    for (size_t i = 0; i < FCount; ++i) {
        if (!At(i).Indexed)
            continue;
        size_t slot = FHashes[i] & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = int32_t(i + 1);
    }
    FSlots = std::move(table);
}

const std::string& TxdStringTable::StringRef(int32_t id) const {
    static const std::string empty;
    if (id <= 0 || id > int32_t(FCount))
        return empty;
    const std::string& bytes = At(size_t(id) - 1).Data;
    // Empty texts are never stored, since they get id 0; empty Data therefore means the text is in
    // FWide.
    if (!bytes.empty() || FWide.empty())
        return bytes;
    const auto it = FWide.find(id);
    if (it == FWide.end())
        return bytes;
    // The remade bytes stay in the map entry, so the returned reference outlives this call, until
    // Sorted moves them or the entry is dropped.
    if (it->second.Bytes.empty())
        it->second.Bytes = it->second.Text.toStdString();
    return it->second.Bytes;
}

std::string TxdStringTable::GetStringById(int32_t id) {
    if (id <= 0)
        return {};
    if (id > int32_t(FCount)) {
        DebugMessage(this, dlWarn, "string ID not found");
        return {};
    }
    return StringRef(id);
}

const QString* TxdStringTable::WideOnly(int32_t id) const {
    if (FWide.empty() || id <= 0 || id > int32_t(FCount) || !At(size_t(id) - 1).Data.empty())
        return nullptr;
    const auto it = FWide.find(id);
    return it == FWide.end() ? nullptr : &it->second.Text;
}

QString TxdStringTable::WideString(int32_t id) {
    if (id <= 0 || id > int32_t(FCount))
        return {};
    if (!FWide.empty())
        if (const auto it = FWide.find(id); it != FWide.end())
            return it->second.Text;
    std::string& bytes = At(size_t(id) - 1).Data;
    if (bytes.size() < LongText || !RoundTrips(bytes))
        return Utf8ToWideString(bytes);
    // The entry is made before decoding, so a failure to allocate it leaves the bytes whole. If
    // decoding raises, it must go again, or later calls would return its empty text.
    TWide& wide = FWide[id];
    try {
        wide.Text = DecodeGivingBack(bytes);  // raises before it gives anything back
    } catch (...) {
        FWide.erase(id);
        throw;
    }
    // Taken before the bytes are freed: FBytes still counts them, and Truncate subtracts this
    // size.
    wide.Size = bytes.size();
    std::string().swap(bytes);
    return wide.Text;
}

// The character must be ASCII: such a byte never occurs inside a longer UTF-8 sequence, so both
// forms give the same answer. The UTF-16 form is searched directly, without remaking the bytes.
bool TxdStringTable::Holds(int32_t id, char c) const {
    if (const QString* wide = WideOnly(id))
        return wide->contains(QLatin1Char(c));
    return StringRef(id).find(c) != std::string::npos;
}

bool TxdStringTable::HasEdgeBlank(int32_t id) const {
    // A byte below 33 is a character below 33 in either form.
    if (const QString* wide = WideOnly(id))
        return !wide->isEmpty() && (wide->front().unicode() < 33 || wide->back().unicode() < 33);
    const std::string& text = StringRef(id);
    // Without the unsigned casts, bytes from 128 up could be negative and pass for blanks.
    return !text.empty() &&
           (static_cast<unsigned char>(text.front()) < 33 || static_cast<unsigned char>(text.back()) < 33);
}

void TxdStringTable::Clear() {
    FSorted.Clear();
    FSlots.clear();
    FHashes.clear();
    FBlocks.clear();
    FWide.clear();
    FCount = 0;
    FBytes = 0;
    FSortedValid = true;
}

void TxdStringTable::Truncate(int32_t count) {
    if (count < 0)
        count = 0;
    // With no index yet this wraps round, but then no text is indexed and the mask stays unused.
    const size_t mask = FSlots.size() - 1;
    // Linear probing placed every id after all smaller ones (growth re-inserts
    // in id order), so emptying the slots from the last id down restores the
    // index as it was before they were added.
    while (FCount > size_t(count)) {
        const size_t index = FCount - 1;
        if (At(index).Indexed) {
            size_t slot = FHashes[index] & mask;
            // Searches by id rather than by text, which also works for texts without bytes.
            while (FSlots[slot] != int32_t(FCount))
                slot = (slot + 1) & mask;
            FSlots[slot] = 0;
        }
        std::vector<TxdString>& block = FBlocks[index >> kBlockBits];
        size_t bytes = block.back().Data.size();
        if (!FWide.empty())
            if (const auto it = FWide.find(int32_t(FCount)); it != FWide.end()) {
                bytes = it->second.Size;
                FWide.erase(it);
            }
        FBytes -= int64_t(bytes);
        block.pop_back();
        // An empty block must go, because the last block has to hold the last id and Append opens
        // a new one at each multiple of 1024.
        if (block.empty())
            FBlocks.pop_back();
        FHashes.pop_back();
        --FCount;
        // FSorted still points at dropped strings until Sorted rebuilds it, so a list taken
        // earlier must not be read.
        FSortedValid = false;
    }
}

const TxdStringList& TxdStringTable::Sorted() {
    // The texts kept as UTF-16 alone get their bytes back: the list shows them.
    for (auto& [id, wide] : FWide) {
        std::string& bytes = At(size_t(id) - 1).Data;
        // Must come before the sort, which would otherwise see these texts as empty. It also runs
        // when the order is still valid, as WideString may have emptied strings since.
        if (bytes.empty())
            bytes = wide.Bytes.empty() ? wide.Text.toStdString() : std::move(wide.Bytes);
        std::string().swap(wide.Bytes);
    }
    if (!FSortedValid) {
        FSorted.Clear();
        std::vector<TxdString*> all;
        all.reserve(FCount);
        for (std::vector<TxdString>& block : FBlocks)
            for (TxdString& s : block)
                all.push_back(&s);
        std::sort(all.begin(), all.end(), [](TxdString* a, TxdString* b) { return a->CompareTo(*b) < 0; });
        // Each index equals the current length, so every insert appends and nothing shifts.
        for (size_t i = 0; i < all.size(); ++i)
            FSorted.Insert(int(i), all[i]);
        FSortedValid = true;
    }
    return FSorted;
}
