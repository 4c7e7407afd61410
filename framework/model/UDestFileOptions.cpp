#include "framework/model/UDestFileOptions.h"

#include "framework/model/USessionValues.h"

namespace {
// The platform's Boolean text conversion: "0", "-1"/"1" (any integer), "True", "False".
bool BoolFromText(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        return v != 0;
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid boolean value"));
}
}  // namespace

void TDestFileOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, QStringLiteral("DestFile"), DestFile);
    w.WriteString(section, QStringLiteral("Encoding"), Encoding);
}

void TDestFileOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    DestFile = r.ReadString(section, QStringLiteral("DestFile"));
    if (DestFile.isEmpty())
        DestFile = r.ReadString(section, QStringLiteral("DataFile"));
    Encoding = r.ReadString(section, QStringLiteral("Encoding"));
    if (Encoding.isEmpty())
        Encoding = BoolFromText(r.ReadString(section, QStringLiteral("UseUnicode"), QStringLiteral("0")))
                       ? QStringLiteral("Unicode")
                       : QStringLiteral("ANSI");
}

bool TDestFileOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TDestFileOptions>(other);
    return DestFile == o.DestFile && Encoding == o.Encoding;
}
