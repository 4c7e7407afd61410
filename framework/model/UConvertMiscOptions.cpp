#include "framework/model/UConvertMiscOptions.h"

namespace {
const TOptionKeys<TConvertMiscOptions>& Keys() {
    static const TOptionKeys<TConvertMiscOptions> keys = {
        IntegerKey(QStringLiteral("ErrorsToAllow"), &TConvertMiscOptions::ErrorsToAllow,
                   TConvertMiscOptions::DefaultErrorsToAllow, 0),
        TextKey(QStringLiteral("LogFile"), &TConvertMiscOptions::LogFile),
    };
    return keys;
}
}  // namespace

void TConvertMiscOptions::SaveToFile(const QString& fileName, const QString& section) {
    Keys().Save(*this, fileName, section);
}

void TConvertMiscOptions::LoadFromFile(const QString& fileName, const QString& section) {
    Keys().Load(*this, fileName, section);
}

bool TConvertMiscOptions::Equals(const TDataConvertModel& other) const {
    return Keys().Same(*this, ModelCast<TConvertMiscOptions>(other));
}

QList<TSessionKey> TConvertMiscOptions::SessionKeys() const { return Keys().Keys(*this); }
