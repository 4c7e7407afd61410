#include "framework/model/UDestFileOptions.h"

#include "framework/model/USessionValues.h"

namespace {
// DestFile falls back to the legacy DataFile; Encoding to UseUnicode.
const TOptionKeys<TDestFileOptions>& Keys() {
    using T = TDestFileOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("DestFile"), &T::DestFile).ReadBy([](T& o, const TSessionReader& r, const QString& s) {
            o.DestFile = r.ReadString(s, QStringLiteral("DestFile"));
            if (o.DestFile.isEmpty())
                o.DestFile = r.ReadString(s, QStringLiteral("DataFile"));
        }),
        TextKey(QStringLiteral("Encoding"), &T::Encoding)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) { o.Encoding = ReadDestEncoding(r, s); }),
    };
    return keys;
}
}  // namespace

void TDestFileOptions::SaveToFile(const QString& fileName, const QString& section) {
    Keys().Save(*this, fileName, section);
}

void TDestFileOptions::LoadFromFile(const QString& fileName, const QString& section) {
    Keys().Load(*this, fileName, section);
}

bool TDestFileOptions::Equals(const TDataConvertModel& other) const {
    return Keys().Same(*this, ModelCast<TDestFileOptions>(other));
}

QList<TSessionKey> TDestFileOptions::SessionKeys() const { return Keys().Keys(*this); }
