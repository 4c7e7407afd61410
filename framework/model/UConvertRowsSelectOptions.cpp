#include "framework/model/UConvertRowsSelectOptions.h"

#include "framework/model/USessionValues.h"

void TConvertRowsSelectOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, QStringLiteral("LoadRowsType"), LoadRowsType);
    w.WriteInteger(section, QStringLiteral("LoadRows"), LoadRows);
    w.WriteInteger(section, QStringLiteral("SkipRows"), SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    LoadRowsType = r.ReadString(section, QStringLiteral("LoadRowsType"));
    LoadRows = r.ReadInteger(section, QStringLiteral("LoadRows"), 0);
    SkipRows = r.ReadInteger(section, QStringLiteral("SkipRows"), 0);
}

bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TConvertRowsSelectOptions>(other);
    return LoadRowsType == o.LoadRowsType && LoadRows == o.LoadRows && SkipRows == o.SkipRows;
}
