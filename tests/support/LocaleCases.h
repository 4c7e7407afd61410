#pragma once
// Format settings of the three locales the date and number tests run under.
#include <QLocale>

#include "framework/dates/ULocaleFormatSettings.h"

namespace testsupport {

inline TLocaleFormatSettings LocaleSettings(const char* name) {
    const QByteArray n(name);
    if (n == "de")
        return TLocaleFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    if (n == "zh")
        return TLocaleFormatSettings::FromLocale(QLocale(QLocale::Chinese, QLocale::China));
    return TLocaleFormatSettings::Invariant();
}

// Sets the program-wide default settings for the life of the object.
class ScopedDefaultSettings {
public:
    explicit ScopedDefaultSettings(const TLocaleFormatSettings& s) { TLocaleFormatSettings::SetDefault(s); }
    ~ScopedDefaultSettings() { TLocaleFormatSettings::ResetDefault(); }
};

}  // namespace testsupport
