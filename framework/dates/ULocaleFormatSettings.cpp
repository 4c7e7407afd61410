/*
 * Builds the separators, AM/PM texts and month names used for reading dates, either from a given
 * locale or as one shared default. The default is made on the first request and kept in a slot
 * that can be replaced or emptied.
 */
#include "framework/dates/ULocaleFormatSettings.h"

#include <memory>
#include <mutex>

#include "platform/USystemFormatSettings.h"

TLocaleFormatSettings TLocaleFormatSettings::FromLocale(const QLocale& locale) {
    TLocaleFormatSettings s;
    QString decimal = locale.decimalPoint();
    QString group = locale.groupSeparator();
    // Each separator is a single character, so the first of a longer text is taken; a locale
    // without a group separator gets the null character.
    s.DecimalSeparator = decimal.isEmpty() ? QLatin1Char('.') : decimal.front();
    s.ThousandSeparator = group.isEmpty() ? QChar() : group.front();
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        QString shortName = locale.monthName(m, QLocale::ShortFormat);
        // Trailing dots go so that a name such as "Jan." also matches "Jan" or "January" when used
        // as a word prefix.
        while (shortName.endsWith(QLatin1Char('.')))
            shortName.chop(1);
        s.ShortMonthNames << shortName;
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    return s;
}

TLocaleFormatSettings TLocaleFormatSettings::Invariant() { return FromLocale(QLocale::c()); }

namespace {
std::unique_ptr<TLocaleFormatSettings>& DefaultSlot() {
    static std::unique_ptr<TLocaleFormatSettings> slot;
    return slot;
}

// Threads that ask for the default first at once make it once.
std::mutex& DefaultMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

// The reference points into the slot, so it holds only until SetDefault or ResetDefault; after a
// reset the next call reads the system settings again.
const TLocaleFormatSettings& TLocaleFormatSettings::Default() {
    const std::lock_guard<std::mutex> lock(DefaultMutex());
    auto& slot = DefaultSlot();
    if (!slot) {
        // The separators come from the one reading of the user's settings
        // that every number text of the program shares.
        slot = std::make_unique<TLocaleFormatSettings>(FromLocale(QLocale::system()));
        const TSystemFormatSettings& system = TSystemFormatSettings::System();
        slot->DecimalSeparator = system.DecimalSeparator;
        slot->ThousandSeparator = system.ThousandSeparator;
    }
    return *slot;
}

void TLocaleFormatSettings::SetDefault(const TLocaleFormatSettings& settings) {
    const std::lock_guard<std::mutex> lock(DefaultMutex());
    DefaultSlot() = std::make_unique<TLocaleFormatSettings>(settings);
}

void TLocaleFormatSettings::ResetDefault() { DefaultSlot().reset(); }
