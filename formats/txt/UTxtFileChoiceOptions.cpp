#include "formats/txt/UTxtFileChoiceOptions.h"

#include "framework/model/USessionValues.h"

namespace {
const TOptionKeys<TTxtFileChoiceOptions>& Keys() {
    using T = TTxtFileChoiceOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("SourceFile"), &T::SourceFile).ReadBy([](T& o, const TSessionReader& r, const QString& s) {
            o.SourceFile = r.ReadString(s, QStringLiteral("SourceFile"));
            if (o.SourceFile.isEmpty())
                o.SourceFile = r.ReadString(s, QStringLiteral("DataFile"));
        }),
    };
    return keys;
}
}  // namespace

void TTxtFileChoiceOptions::SaveToFile(const QString& fileName, const QString& section) {
    Keys().Save(*this, fileName, section);
}

void TTxtFileChoiceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    Keys().Load(*this, fileName, section);
}

bool TTxtFileChoiceOptions::Equals(const TDataConvertModel& other) const {
    return Keys().Same(*this, ModelCast<TTxtFileChoiceOptions>(other));
}

QList<TSessionKey> TTxtFileChoiceOptions::SessionKeys() const { return Keys().Keys(*this); }
