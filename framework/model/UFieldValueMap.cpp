/*
 * Keeps the entries in insertion order in one list, with two hashes of positions into it, one by
 * exact name and one by case-folded name. A change to the list must leave both hashes matching it.
 */
#include "framework/model/UFieldValueMap.h"

qsizetype TFieldValueMap::IndexOf(const QString& name) const {
    const qsizetype exact = FIndex.value(name, -1);
    if (exact >= 0)
        return exact;
    // Ignoring case only where that finds one entry alone.
    return FFolded.value(name.toCaseFolded(), -1);
}

void TFieldValueMap::Reindex() {
    FIndex.clear();
    FFolded.clear();
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        FIndex.insert(FEntries[i].first, i);
        const QString key = FEntries[i].first.toCaseFolded();
        // With "Ab" at 0 and "AB" at 1, the key "ab" goes from 0 to -1.
        FFolded.insert(key, FFolded.contains(key) ? -1 : i);
    }
}

void TFieldValueMap::Set(const QString& name, const QString& value) {
    const qsizetype i = FIndex.value(name, -1);
    if (value.isEmpty()) {
        if (i < 0)
            return;
        FEntries.removeAt(i);
        // Later entries move down by one, and a key at -1 may again stand for one entry.
        Reindex();
    } else if (i >= 0) {
        FEntries[i].second = value;
    } else {
        const QString key = name.toCaseFolded();
        FIndex.insert(name, FEntries.size());
        FFolded.insert(key, FFolded.contains(key) ? -1 : FEntries.size());
        FEntries.append({name, value});
    }
}

QString TFieldValueMap::Value(const QString& name) const {
    const qsizetype i = IndexOf(name);
    return i < 0 ? QString() : FEntries[i].second;
}
