/*
 * Builds, once on first use, the key table that ties the conversion's source path to its session
 * key; a section holding both the current and the legacy key keeps the current one's value.
 */
#include "formats/txt/UTxtFileChoiceOptions.h"

#include "framework/model/USessionValues.h"

const TOptionKeys<TTxtFileChoiceOptions>& TTxtFileChoiceOptions::KeyTable() {
    using T = TTxtFileChoiceOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("SourceFile"), &T::SourceFile)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.SourceFile = r.ReadString(s, QStringLiteral("SourceFile"));
                if (o.SourceFile.isEmpty())
                    o.SourceFile = r.ReadString(s, QStringLiteral("DataFile"));
            })
            .Replacing({QStringLiteral("DataFile")}),
    };
    return keys;
}
