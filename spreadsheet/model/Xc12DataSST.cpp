/*
 * Keeps each text as one calloc block and hands out its position in a vector of pointers. Add
 * looks a plain text up in the hash index and makes an entry only when none is found, while the
 * other adding functions append without looking and leave the indexing to BuildHash. A new entry
 * starts with a count of zero, so the user of a position calls AddRef and later Release. Release
 * frees the entry once the count is no longer positive, and either shortens the table or leaves a
 * null slot for Add to fill, so the positions of other entries never shift.
 */
#include "spreadsheet/model/Xc12DataSST.h"

#include "spreadsheet/model/XLSBytes.h"
#include "spreadsheet/package/XLSUtils5.h"

#include <QHash>

#include <algorithm>

#include <cstdlib>
#include <cstring>

// Gives the order of the header fields only. The blocks are packed, so text may start at byte 9,
// inside the padded size of this struct, and an empty plain entry is 9 bytes in all. Go through
// the byte offsets instead of copying or sizing an entry by this type.
struct TXLSString {
    int32_t RefCount;
    uint32_t Len;
    uint8_t Kind;
};

using XLSBytes::ReadI32;
using XLSBytes::ReadU16;
using XLSBytes::ReadU32;

namespace {

constexpr size_t HeaderSize = 9;  // packed: int32, uint32, byte
constexpr size_t KindAt = 8;

// Drops const so that AddRef and Release can write the count in place.
uint8_t* Bytes(const TXLSString* e) { return reinterpret_cast<uint8_t*>(const_cast<TXLSString*>(e)); }

// Bits 4 and 8 decide how much lies between header and text, giving offsets 9, 12, 14 or 18. The
// low bit only sets the character width.
size_t TextOffset(uint8_t kind) {
    switch (kind & 0x0C) {
    case 0: return HeaderSize;
    case 8: return HeaderSize + 3;
    case 4: return HeaderSize + 5;
    default: return HeaderSize + 9;
    }
}

// Runs follow the text at the next 8-byte boundary so they can be read in place.
size_t RunOffset(uint8_t kind, size_t len) {
    // Five one-byte characters of kind 8 end at 12 + 5 = 17, so the runs start at 24.
    const size_t end = TextOffset(kind) + len * ((kind & 1) ? 2 : 1);
    return (end + 7) & ~size_t(7);
}

// Lets through 0, 1, 4, 5, 8, 9, 12 and 13, the kinds TextOffset can place.
void CheckKind(uint8_t kind) {
    if (kind > 13 || (kind & 0x02))
        RaiseXc12(QStringLiteral("SST: Unhandled string type."));
}

}  // namespace

// ---- text index

namespace {
// A chain this long makes the index double its buckets (a power of two).
constexpr int GrowAtChain = 16;

// The buckets twice as many; nodes of one text keep their order (newest first).
template <class TBuckets, class THash>
void Regrow(TBuckets& buckets, const THash& hashOf) {
    // After the swap, buckets is the empty table of double size and old holds the chains to move.
    TBuckets old(buckets.size() * 2);
    old.swap(buckets);
    std::vector<typename TBuckets::value_type> chain;
    const size_t mask = buckets.size() - 1;
    for (auto& head : old) {
        chain.clear();
        while (head) {
            auto next = std::move(head->Next);
            chain.push_back(std::move(head));
            head = std::move(next);
        }
        // Nodes go in at the head of a bucket, so the chain is walked from its oldest node to end
        // up newest first again.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto& bucket = buckets[hashOf((*it)->Text) & mask];
            (*it)->Next = std::move(bucket);
            bucket = std::move(*it);
        }
    }
}
}  // namespace

// The bucket count must be a power of two, because size - 1 serves as the mask that picks a
// bucket.
TStringHash::TStringHash() : FBuckets(1024) {}

uint32_t TStringHash::HashOf(const QString& text) const { return uint32_t(qHash(QStringView(text))); }

// Does not look for an equal text: a second node with the same text goes in front of the first and
// hides it from Find until it is removed.
void TStringHash::Add(const QString& text, int32_t position) {
    int chain = 0;
    for (const Node* n = FBuckets[HashOf(text) & (FBuckets.size() - 1)].get(); n; n = n->Next.get())
        ++chain;
    // The 17th node for a bucket triggers the doubling, up to 2^30 buckets.
    if (chain >= GrowAtChain && FBuckets.size() < (size_t(1) << 30))
        Regrow(FBuckets, [this](const QString& t) { return HashOf(t); });
    auto node = std::make_unique<Node>();
    node->Text = text;
    node->Position = position;
    // The bucket is worked out again, since Regrow may have changed the mask.
    auto& head = FBuckets[HashOf(text) & (FBuckets.size() - 1)];
    node->Next = std::move(head);
    head = std::move(node);
    ++FNodes;
}

int32_t TStringHash::Find(const QString& text) const {
    for (const Node* n = FBuckets[HashOf(text) & (FBuckets.size() - 1)].get(); n; n = n->Next.get())
        if (n->Text == text)
            return n->Position;
    return -1;
}

// Unlinks the first match only, which is the newest node of that text; an unknown text changes
// nothing.
void TStringHash::Remove(const QString& text) {
    // Points at the owning link rather than the node, so the head and the middle of a chain are
    // unlinked in the same way.
    std::unique_ptr<Node>* link = &FBuckets[HashOf(text) & (FBuckets.size() - 1)];
    while (*link) {
        if ((*link)->Text == text) {
            *link = std::move((*link)->Next);
            --FNodes;
            return;
        }
        link = &(*link)->Next;
    }
}

void TStringHash::Clear() {
    // An empty index (a new workbook's) has no bucket to walk.
    if (FNodes == 0)
        return;
    FNodes = 0;
    for (auto& b : FBuckets) {
        // Unlink iteratively so long chains do not recurse.
        while (b)
            b = std::move(b->Next);
    }
}

// ---- table

TXc12DataSST::TXc12DataSST(TXc12DataStyleSheet& styleSheet) : FStyles(styleSheet) {}

// Frees the blocks alone and, unlike Clear, does not release the fonts of their runs, so the style
// sheet is not touched here.
TXc12DataSST::~TXc12DataSST() {
    for (TXLSString* e : FItems)
        if (e)
            std::free(e);
}

bool TXc12DataSST::NeedsWide(const QString& text) { return !IsLatin1Text(text); }

// Builds the block with a count of zero and copies the runs into it. Their fonts get no use count
// here, although FreeEntry gives one back per run, so those uses are counted separately, as
// UseFontRuns does.
TXLSString* TXc12DataSST::MakeEntry(const QString& text, const TXc12FontRun* runs, int runCount) {
    if (text.size() > MaxTextLength)
        RaiseXc12(QStringLiteral("Shared string longer than %1 characters").arg(MaxTextLength));
    // The count is stored in 16 bits.
    if (runCount < 0 || runCount > 0xFFFF)
        RaiseXc12(QStringLiteral("Too many formatting runs"));
    const bool wide = NeedsWide(text);
    const uint8_t kind = static_cast<uint8_t>((wide ? 1 : 0) | (runCount > 0 ? 8 : 0));
    const size_t textBytes = static_cast<size_t>(text.size()) * (wide ? 2 : 1);
    // Padding before the runs is counted only when there are runs. "Hello" with two runs takes 24
    // bytes plus two runs; without runs it takes 9 + 5 = 14.
    const size_t size =
        (runCount > 0 ? RunOffset(kind, static_cast<size_t>(text.size())) : TextOffset(kind) + textBytes) +
        static_cast<size_t>(runCount) * sizeof(TXc12FontRun);
    // The zero fill also covers the spare byte and the padding before the runs.
    auto* p = static_cast<uint8_t*>(std::calloc(1, size));
    if (!p)
        throw std::bad_alloc();
    const int32_t zero = 0;
    const uint32_t len = static_cast<uint32_t>(text.size());
    std::memcpy(p, &zero, 4);
    std::memcpy(p + 4, &len, 4);
    p[KindAt] = kind;
    if (runCount > 0) {
        const uint16_t rc = static_cast<uint16_t>(runCount);
        // Byte 9 is the spare one, the count takes 10 and 11, and the text follows at 12.
        std::memcpy(p + HeaderSize + 1, &rc, 2);
    }
    uint8_t* t = p + TextOffset(kind);
    if (wide)
        std::memcpy(t, text.utf16(), textBytes);
    else
        for (int i = 0; i < text.size(); ++i)
            t[i] = static_cast<uint8_t>(text[i].unicode());
    if (runCount > 0)
        std::memcpy(p + RunOffset(kind, static_cast<size_t>(text.size())), runs,
                    static_cast<size_t>(runCount) * sizeof(TXc12FontRun));
    return reinterpret_cast<TXLSString*>(p);
}

// The runs lie inside the block, so their fonts are released before it is freed.
void TXc12DataSST::FreeEntry(TXLSString* entry) {
    const int n = GetFormatRunCount(entry);
    if (n > 0)
        FStyles.XFEditor().ReleaseFontRuns(GetFormatRuns(entry), n);
    std::free(entry);
}

// The room grows by half again (at least 255 entries), so a table of n strings moves its pointers O(n) times.
void TXc12DataSST::Grow() { FItems.resize(FItems.size() + std::max<size_t>(255, FItems.size() / 2), nullptr); }

// FCount is the number of positions handed out and FItems.size() the room; slots from FCount on
// are spare.
int TXc12DataSST::AppendEntry(TXLSString* entry) {
    if (FCount >= static_cast<int>(FItems.size()))
        Grow();
    FItems[static_cast<size_t>(FCount)] = entry;
    return FCount++;
}

// Returns the position of an equal plain text or of a new entry. The reference count is not raised
// in either case; that is left to AddRef.
int TXc12DataSST::Add(const QString& text) {
    if (!FHashBuilt)
        BuildHash();
    // Texts are kept as they are; the package writer escapes what looks like
    // its _xHHHH_ form.
    const QString& s = text;
    const int found = FHash.Find(s);
    if (found >= 0)
        return found;
    // Made before FFree or the index changes, so a raise for a text that is too long leaves both
    // in step with the table.
    TXLSString* e = MakeEntry(s, nullptr, 0);
    int pos = FCount;
    // FFree is the number of null slots below FCount, so the search finds one whenever it is above
    // zero.
    if (FFree > 0) {
        --FFree;
        for (int i = 0; i < FCount; ++i)
            if (!FItems[static_cast<size_t>(i)]) {
                pos = i;
                break;
            }
    }
    FHash.Add(s, pos);
    if (pos == FCount)
        AppendEntry(e);
    else
        FItems[static_cast<size_t>(pos)] = e;
    return pos;
}

// Neither looks for an equal text nor indexes the new one; AfterRead does the indexing in one pass
// after loading.
void TXc12DataSST::AddString(const QString& text) { AppendEntry(MakeEntry(text, nullptr, 0)); }

int TXc12DataSST::AddRichString(const QString& text, const TXc12FontRun* runs, int runCount) {
    return AppendEntry(MakeEntry(text, runs, runCount));
}

int TXc12DataSST::AddRawAnsi(int byteCount, const uint8_t* bytes) {
    // Checked before the conversion, because fromLatin1 takes a length of -1 to mean a
    // zero-terminated string.
    if (byteCount < 0 || byteCount > MaxTextLength)
        RaiseXc12(QStringLiteral("Shared string longer than %1 characters").arg(MaxTextLength));
    return AppendEntry(MakeEntry(QString::fromLatin1(reinterpret_cast<const char*>(bytes), byteCount), nullptr, 0));
}

int TXc12DataSST::AddRawWide(int charCount, const char16_t* units) {
    if (charCount < 0 || charCount > MaxTextLength)
        RaiseXc12(QStringLiteral("Shared string longer than %1 characters").arg(MaxTextLength));
    // Each unit as it is, kept as UTF-16 even when every character would fit
    // one byte; an empty text is a plain one-byte entry.
    const size_t size = HeaderSize + static_cast<size_t>(charCount) * 2;
    // The zero fill already sets the reference count, and kind 0 for an empty text.
    auto* p = static_cast<uint8_t*>(std::calloc(1, size));
    if (!p)
        throw std::bad_alloc();
    const uint32_t len = static_cast<uint32_t>(charCount);
    std::memcpy(p + 4, &len, 4);
    if (charCount > 0) {
        p[KindAt] = 1;
        std::memcpy(p + HeaderSize, units, static_cast<size_t>(charCount) * 2);
    }
    return AppendEntry(reinterpret_cast<TXLSString*>(p));
}

// Raises for a position outside the table but returns null for a freed slot, so callers have to
// test the result.
TXLSString* TXc12DataSST::EntryAt(int position) const {
    if (position < 0 || position >= FCount)
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[static_cast<size_t>(position)];
}

void TXc12DataSST::AddRef(int position) {
    TXLSString* e = EntryAt(position);
    if (!e)
        RaiseXc12(QStringLiteral("SST String is Nil"));
    uint8_t* p = Bytes(e);
    const int32_t rc = ReadI32(p) + 1;
    std::memcpy(p, &rc, 4);
}

// Ignores a position that is out of range or already freed, where AddRef raises.
void TXc12DataSST::Release(int position) {
    if (position < 0 || position >= FCount)
        return;
    TXLSString* e = FItems[static_cast<size_t>(position)];
    if (!e)
        return;
    uint8_t* p = Bytes(e);
    const int32_t rc = ReadI32(p) - 1;
    std::memcpy(p, &rc, 4);
    if (rc > 0)
        return;
    // Entries with runs are not in the index. The text is read from the block, so this comes
    // before FreeEntry.
    if (GetFormatRunCount(e) == 0)
        FHash.Remove(EntryText(e));
    FreeEntry(e);
    FItems[static_cast<size_t>(position)] = nullptr;
    // With three entries, releasing position 2 lowers FCount to 2, while releasing position 1
    // leaves a null slot and raises FFree.
    if (position == FCount - 1)
        --FCount;
    else
        ++FFree;
}

const TXLSString* TXc12DataSST::GetItems(int position) const { return EntryAt(position); }

QString TXc12DataSST::GetItemText(int position) const {
    const TXLSString* e = EntryAt(position);
    if (!e)
        RaiseXc12(QStringLiteral("SST String is Nil"));
    return EntryText(e);
}

QString TXc12DataSST::EntryText(const TXLSString* entry) {
    const uint8_t* p = Bytes(entry);
    const uint8_t kind = p[KindAt];
    CheckKind(kind);
    const int len = static_cast<int>(ReadU32(p + 4));
    const uint8_t* t = p + TextOffset(kind);
    if (kind & 1) {
        QString s(len, Qt::Uninitialized);
        // Copied bytewise, because UTF-16 text of kind 1 starts at the odd offset 9.
        std::memcpy(s.data(), t, static_cast<size_t>(len) * 2);
        return s;
    }
    return QString::fromLatin1(reinterpret_cast<const char*>(t), len);
}

int TXc12DataSST::EntryRefCount(const TXLSString* entry) { return ReadI32(Bytes(entry)); }

int TXc12DataSST::EntryLength(const TXLSString* entry) { return static_cast<int>(ReadU32(Bytes(entry) + 4)); }

uint8_t TXc12DataSST::EntryKind(const TXLSString* entry) { return Bytes(entry)[KindAt]; }

int TXc12DataSST::GetFormatRunCount(const TXLSString* entry) {
    const uint8_t* p = Bytes(entry);
    if (!(p[KindAt] & 8))
        return 0;
    return ReadU16(p + HeaderSize + 1);
}

// The pointer leads into the block and is valid only until the entry is freed; null means no runs.
const TXc12FontRun* TXc12DataSST::GetFormatRuns(const TXLSString* entry) {
    const uint8_t* p = Bytes(entry);
    const uint8_t kind = p[KindAt];
    if (!(kind & 8))
        return nullptr;
    CheckKind(kind);
    return reinterpret_cast<const TXc12FontRun*>(p + RunOffset(kind, ReadU32(p + 4)));
}

// Indexes the entries without runs from scratch. If one text stands at positions 0 and 3, Find
// returns 3, as the later node goes in front.
void TXc12DataSST::BuildHash() {
    FHash.Clear();
    for (int i = 0; i < FCount; ++i) {
        TXLSString* e = FItems[static_cast<size_t>(i)];
        if (e && !(EntryKind(e) & 8))
            FHash.Add(EntryText(e), i);
    }
    FHashBuilt = true;
}

// Frees entries whatever their count and gives back the fonts of their runs, so the style sheet's
// fonts must still exist. The next Add builds the index anew.
void TXc12DataSST::Clear() {
    for (int i = 0; i < FCount; ++i)
        if (FItems[static_cast<size_t>(i)])
            FreeEntry(FItems[static_cast<size_t>(i)]);
    FItems.clear();
    FCount = 0;
    FFree = 0;
    FHash.Clear();
    FHashBuilt = false;
}
