/*
 * Ties the output file name and encoding to their session keys in one table, which the base
 * template uses to save, load and compare them. Both keys have their own reader, so that older
 * session files still load.
 */
#include "framework/model/UDestFileOptions.h"

#include "framework/model/USessionValues.h"

namespace {
// DestFile falls back to the legacy DataFile; Encoding to UseUnicode.
}  // namespace

const TOptionKeys<TDestFileOptions>& TDestFileOptions::KeyTable() {
    using T = TDestFileOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("DestFile"), &T::DestFile)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.DestFile = r.ReadString(s, QStringLiteral("DestFile"));
                // The older key is consulted only when DestFile is empty, so DestFile wins in a
                // file that has both.
                if (o.DestFile.isEmpty())
                    o.DestFile = r.ReadString(s, QStringLiteral("DataFile"));
            })
            .Replacing({QStringLiteral("DataFile")}),
        TextKey(QStringLiteral("Encoding"), &T::Encoding)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) { o.Encoding = ReadDestEncoding(r, s); })
            .Replacing({QStringLiteral("UseUnicode")}),
    };
    return keys;
}
