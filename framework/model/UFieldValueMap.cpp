#include "framework/model/UFieldValueMap.h"

qsizetype TFieldValueMap::IndexOf(const QString& name) const { return FIndex.value(name.toCaseFolded(), -1); }

void TFieldValueMap::Set(const QString& name, const QString& value) {
    const QString key = name.toCaseFolded();
    const qsizetype i = FIndex.value(key, -1);
    if (value.isEmpty()) {
        if (i < 0)
            return;
        FEntries.removeAt(i);
        FIndex.remove(key);
        for (auto it = FIndex.begin(); it != FIndex.end(); ++it)
            if (it.value() > i)
                --it.value();
    } else if (i >= 0) {
        FEntries[i].second = value;
    } else {
        FIndex.insert(key, FEntries.size());
        FEntries.append({name, value});
    }
}

QString TFieldValueMap::Value(const QString& name) const {
    const qsizetype i = IndexOf(name);
    return i < 0 ? QString() : FEntries[i].second;
}
