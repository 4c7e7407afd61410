#include "framework/model/UConvertRowsSelectOptions.h"

namespace {
const TOptionKeys<TConvertRowsSelectOptions>& Keys() {
    static const TOptionKeys<TConvertRowsSelectOptions> keys = {
        TextKey(QStringLiteral("LoadRowsType"), &TConvertRowsSelectOptions::LoadRowsType),
        IntegerKey(QStringLiteral("LoadRows"), &TConvertRowsSelectOptions::LoadRows, 0, 0),
        IntegerKey(QStringLiteral("SkipRows"), &TConvertRowsSelectOptions::SkipRows, 0, 0),
    };
    return keys;
}
}  // namespace

void TConvertRowsSelectOptions::SaveToFile(const QString& fileName, const QString& section) {
    Keys().Save(*this, fileName, section);
}

void TConvertRowsSelectOptions::LoadFromFile(const QString& fileName, const QString& section) {
    Keys().Load(*this, fileName, section);
}

bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const {
    return Keys().Same(*this, ModelCast<TConvertRowsSelectOptions>(other));
}

QList<TSessionKey> TConvertRowsSelectOptions::SessionKeys() const { return Keys().Keys(*this); }
