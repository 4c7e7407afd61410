#include "framework/model/UDestFileOptions.h"

#include "framework/model/USessionValues.h"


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
    Encoding = ReadDestEncoding(r, section);
}

bool TDestFileOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TDestFileOptions>(other);
    return DestFile == o.DestFile && Encoding == o.Encoding;
}
