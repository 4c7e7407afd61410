#include "framework/model/UFieldValueMap.h"

qsizetype TFieldValueMap::IndexOf(const QString& name) const {
    for (qsizetype i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TFieldValueMap::Set(const QString& name, const QString& value) {
    const qsizetype i = IndexOf(name);
    if (value.isEmpty()) {
        if (i >= 0)
            FEntries.removeAt(i);
    } else if (i >= 0) {
        FEntries[i].second = value;
    } else {
        FEntries.append({name, value});
    }
}

QString TFieldValueMap::Value(const QString& name) const {
    const qsizetype i = IndexOf(name);
    return i < 0 ? QString() : FEntries[i].second;
}
