#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/src/xml/UxdDebug.h"

// One interned UTF-8 text.
class TxdString {
public:
    TxdString(int32_t id, std::string data, bool indexed = true) : Id(id), Indexed(indexed), Data(std::move(data)) {}
    int32_t Id;
    bool Indexed;  // Intern finds it
    std::string Data;

    int32_t Length() const { return int32_t(Data.size()); }
    const std::string& AsString() const { return Data; }
    // Shorter first; then the first byte; then the last, the second, the
    // second-last, ... towards the middle (bytes unsigned).
    int CompareTo(const TxdString& other) const { return Compare(Data, other.Data); }
    static int Compare(std::string_view a, std::string_view b);
};

// The strings in the order of TxdString::CompareTo (not owning).
class TxdStringList {
public:
    int Count() const { return int(FItems.size()); }
    TxdString* GetItems(int index) const { return FItems[size_t(index)]; }
    // Binary search; when not found, index is where the string belongs.
    bool Find(std::string_view text, int& index) const;
    void Insert(int index, TxdString* s) { FItems.insert(FItems.begin() + index, s); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TxdString*> FItems;
};

// The table in which a document keeps every distinct name and text once.
// Ids start at 1 in the order of first appearance; the empty text is id 0.
// Interning goes through an open-addressing hash index of ids; the sorted
// list is built on demand.
class TxdStringTable : public TxdDebugComponent {
    QUORLANE_CLASS(TxdStringTable)
public:
    explicit TxdStringTable(TxdDebugComponent* owner = nullptr) : TxdDebugComponent(owner) {}

    int32_t Intern(std::string_view text);
    // As Intern; a new text keeps the given string's storage.
    int32_t InternOwned(std::string&& text);
    // A new id for the text, which Intern does not find (0 for the empty text).
    int32_t AddText(std::string&& text);
    // The empty text for 0 or below; above the count also the warning "string ID not found".
    std::string GetStringById(int32_t id);
    const std::string& StringRef(int32_t id) const;
    // The text as UTF-16, as Utf8ToWideString decodes it. A long text that
    // decodes to UTF-16 and back to the same bytes is decoded once and then
    // kept in that form alone: its bytes are given back as they are decoded,
    // and made again only when StringRef asks for them.
    QString WideString(int32_t id);
    // Whether the text holds the ASCII character, or starts or ends with a
    // byte below 33; in either form the text is kept.
    bool Holds(int32_t id, char c) const;
    bool HasEdgeBlank(int32_t id) const;
    void Clear();
    // Drops the texts with ids above count (those added last), so that a
    // reader that frees the nodes holding them keeps the table's size flat.
    // No remaining node may hold one of the dropped ids.
    void Truncate(int32_t count);
    int32_t Count() const { return int32_t(FCount); }
    // The strings in CompareTo order.
    const TxdStringList& Sorted();
    // Bytes held by the strings (for memory reports).
    int64_t ByteCount() const { return FBytes; }

private:
    // The slot of text in FSlots: the one holding its id, or the empty one
    // where it belongs.
    size_t SlotOf(std::string_view text, uint32_t hash) const;
    // Intern for a view (copied when new) or an owned string (moved when new).
    template <typename Text>
    int32_t InternText(Text&& text);
    int32_t Add(std::string&& text, size_t slot, uint32_t hash);
    int32_t Append(std::string&& text, uint32_t hash, bool indexed);
    void Grow();
    // The strings by id - 1, in blocks of kBlock that never move, so lists may point at them.
    static constexpr size_t kBlockBits = 10;
    static constexpr size_t kBlock = size_t(1) << kBlockBits;
    TxdString& At(size_t index) { return FBlocks[index >> kBlockBits][index & (kBlock - 1)]; }
    const TxdString& At(size_t index) const { return FBlocks[index >> kBlockBits][index & (kBlock - 1)]; }
    std::vector<std::vector<TxdString>> FBlocks;
    size_t FCount = 0;
    std::vector<uint32_t> FHashes;  // by id - 1
    std::vector<int32_t> FSlots;    // ids; 0: empty; the size is a power of two
    // Long texts decoded by WideString, by id; their TxdString holds no bytes
    // (no longer found by Intern) until Sorted puts them back.
    struct TWide {
        QString Text;
        std::string Bytes;  // made again on demand
        size_t Size = 0;    // of the UTF-8 text
    };
    mutable std::unordered_map<int32_t, TWide> FWide;
    // The UTF-16 form of id when it is kept in that form alone; else null.
    const QString* WideOnly(int32_t id) const;
    TxdStringList FSorted;
    bool FSortedValid = true;
    int64_t FBytes = 0;
};
