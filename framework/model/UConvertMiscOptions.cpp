#include "framework/model/UConvertMiscOptions.h"

#include "framework/model/USessionValues.h"

void TConvertMiscOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteInteger(section, QStringLiteral("ErrorsToAllow"), ErrorsToAllow);
    w.WriteString(section, QStringLiteral("LogFile"), LogFile);
}

void TConvertMiscOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    ErrorsToAllow = r.ReadInteger(section, QStringLiteral("ErrorsToAllow"), DefaultErrorsToAllow);
    LogFile = r.ReadString(section, QStringLiteral("LogFile"));
}

bool TConvertMiscOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TConvertMiscOptions>(other);
    return ErrorsToAllow == o.ErrorsToAllow && LogFile == o.LogFile;
}
