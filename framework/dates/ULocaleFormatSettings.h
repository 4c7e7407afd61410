#pragma once
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

// The user's number and date conventions, passed explicitly to the parsers
// that need them (the process locale is never changed).
struct TLocaleFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // Twelve short month names (a trailing "." dropped) and twelve long ones.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;

    // English names and a decimal point.
    static TLocaleFormatSettings Invariant();
    static TLocaleFormatSettings FromLocale(const QLocale& locale);

    // The settings parsers take when they are given none: the user's locale
    // (its separators those of TSystemFormatSettings::System) unless the
    // program (or a test) set others.
    static const TLocaleFormatSettings& Default();
    static void SetDefault(const TLocaleFormatSettings& settings);
    static void ResetDefault();
};
