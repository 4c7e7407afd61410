#pragma once
// Hashes of style records that agree with their Equal, and an index of a style
// list by those hashes that finds the same record as a scan of the list.
#include "spreadsheet/model/Xc12DataStyleSheet.h"

#include <QByteArray>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Collects a record's compared fields as bytes; the hash is their CRC-32.
class TXc12HashBuffer {
public:
    template <class V>
    void Add(V value) {
        static_assert(std::is_trivially_copyable_v<V>);
        FBytes.append(reinterpret_cast<const char*>(&value), sizeof(V));
    }
    // Exact comparison of doubles: 0 and -0 are equal, so they add the same bytes.
    void AddDouble(double value) { Add(value == 0 ? 0.0 : value); }
    void AddText(const QString& text);
    void AddColor(const TXc12Color& color);
    uint32_t Result() const { return CalcCRC32(FBytes.constData(), size_t(FBytes.size())); }

private:
    QByteArray FBytes;
};

// Records that Equal takes as equal hash alike.
uint32_t Xc12StyleHash(const TXc12Font& font);
uint32_t Xc12StyleHash(const TXc12Fill& fill);
uint32_t Xc12StyleHash(const TXc12Border& border);
uint32_t Xc12StyleHash(const TXc12NumberFormat& format);
uint32_t Xc12StyleHash(const TXc12XF& xf);

// Positions of a style list's records by their hash. Find gives the first
// record of the list equal to the probe, as a scan with Equal does. Records
// appended to the list are taken in at the next Find; the index holds only
// while no record of the list changes and none is removed or inserted, so it
// belongs to a pass that only looks records up and appends them.
template <class T>
class TXc12StyleIndex {
public:
    explicit TXc12StyleIndex(const TXLSStyleObjectList<T>& list) : FList(list) {}

    T* Find(const T& probe) {
        CatchUp();
        const auto bucket = FBuckets.find(Xc12StyleHash(probe));
        if (bucket == FBuckets.end())
            return nullptr;
        for (const int position : bucket->second)
            if (T* item = FList.GetItems(position); item && item->Equal(probe))
                return item;
        return nullptr;
    }
    const TXLSStyleObjectList<T>& List() const { return FList; }

private:
    void CatchUp() {
        // A shorter list lost records: its positions moved, so index it anew.
        if (FList.Count() < FIndexed) {
            FBuckets.clear();
            FIndexed = 0;
        }
        for (; FIndexed < FList.Count(); ++FIndexed)
            if (const T* item = FList.GetItems(FIndexed))
                FBuckets[Xc12StyleHash(*item)].push_back(FIndexed);
    }

    const TXLSStyleObjectList<T>& FList;
    std::unordered_map<uint32_t, std::vector<int>> FBuckets;
    int FIndexed = 0;
};

// For its lifetime TXc12Fonts::Find (and so the XF editor's FindFont and the
// comment fonts) looks fonts up through an index: for a pass that looks up
// fonts many times and changes the font list only by appending.
class TXc12FontLookupPass {
public:
    explicit TXc12FontLookupPass(TXc12Fonts& fonts);
    ~TXc12FontLookupPass();
    TXc12FontLookupPass(const TXc12FontLookupPass&) = delete;
    TXc12FontLookupPass& operator=(const TXc12FontLookupPass&) = delete;

private:
    TXc12Fonts& FFonts;
    TXc12StyleIndex<TXc12Font> FIndex;
    TXc12StyleIndex<TXc12Font>* FOuter;
};
