#pragma once
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"
#include "framework/dates/ULocaleFormatSettings.h"

// Translates the user's local month names and AM/PM texts into English forms
// so that values written in the local language can be parsed. A month name
// matches as a prefix of a word ("Dezember" by "Dez", "December" by "dec").
class TDateLocaleTranslator : public TObject {
    QUORLANE_CLASS(TDateLocaleTranslator)
public:
    explicit TDateLocaleTranslator(const TLocaleFormatSettings& settings);

    const QStringList& AmPmTexts() const { return FAmPmTexts; }
    const QStringList& LocalMonthNames() const { return FLocalMonthNames; }
    static const QStringList& EnglishMonthNames();

    bool HasAmPm(const QString& text) const;
    // The first local morning marker becomes "AM", then the first afternoon marker "PM".
    QString TranslateAmPm(const QString& text) const;
    bool HasLocalMonthName(const QString& text) const;
    // For months 1 to 12, the first local name becomes the English abbreviation.
    QString TranslateMonthNames(const QString& text) const;
    // TranslateMonthNames, ASCII letters lower-cased, then each English month
    // word becomes its number (1 to 12).
    QString MonthNamesToNumbers(const QString& text) const;
    // 1 to 12 for a month word in English or the local language; 0 for none.
    int MonthNumber(const QString& word) const;
    // 1 for a morning marker, 2 for an afternoon marker (English or local), 0 for none.
    int AmPmOf(const QString& text) const;

private:
    QStringList FAmPmTexts;
    QStringList FLocalMonthNames;
    QStringList FLocalLongMonthNames;
};
