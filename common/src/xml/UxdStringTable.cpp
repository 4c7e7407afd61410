#include "common/src/xml/UxdStringTable.h"

#include <algorithm>
#include <limits>

#include "common/src/base/UException.h"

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

int32_t TxdStringTable::Intern(std::string_view text) {
    if (text.empty())
        return 0;
    const auto it = FIndex.find(text);
    if (it != FIndex.end())
        return it->second;
    return Add(std::string(text));
}

int32_t TxdStringTable::InternOwned(std::string&& text) {
    if (text.empty())
        return 0;
    const auto it = FIndex.find(std::string_view(text));
    if (it != FIndex.end())
        return it->second;
    return Add(std::move(text));
}

int32_t TxdStringTable::Add(std::string&& text) {
    if (FById.size() >= size_t(std::numeric_limits<int32_t>::max() - 1))
        throw Exception(QStringLiteral("XML string table is full"));
    const int32_t id = int32_t(FById.size()) + 1;
    FBytes += int64_t(text.size());
    FById.push_back(std::make_unique<TxdString>(id, std::move(text)));
    FIndex.emplace(std::string_view(FById.back()->Data), id);
    FSortedValid = false;
    return id;
}

const std::string& TxdStringTable::StringRef(int32_t id) const {
    static const std::string empty;
    if (id <= 0 || id > int32_t(FById.size()))
        return empty;
    return FById[size_t(id) - 1]->Data;
}

std::string TxdStringTable::GetStringById(int32_t id) {
    if (id <= 0)
        return {};
    if (id > int32_t(FById.size())) {
        DebugMessage(this, dlWarn, "string ID not found");
        return {};
    }
    return FById[size_t(id) - 1]->Data;
}

void TxdStringTable::Clear() {
    FSorted.Clear();
    FIndex.clear();
    FById.clear();
    FBytes = 0;
    FSortedValid = true;
}

const TxdStringList& TxdStringTable::Sorted() {
    if (!FSortedValid) {
        FSorted.Clear();
        std::vector<TxdString*> all;
        all.reserve(FById.size());
        for (const auto& s : FById)
            all.push_back(s.get());
        std::sort(all.begin(), all.end(), [](TxdString* a, TxdString* b) { return a->CompareTo(*b) < 0; });
        for (size_t i = 0; i < all.size(); ++i)
            FSorted.Insert(int(i), all[i]);
        FSortedValid = true;
    }
    return FSorted;
}
