#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

// The user's number and time conventions: the decimal and thousands separators
// of LC_NUMERIC and the short date and long time formats of LC_TIME, as the
// environment (LC_ALL, LC_NUMERIC, LC_TIME, LANG) names them. They are read
// through a locale object of their own, so the process locale never changes.
// The C and POSIX locales, and a locale that is not installed, give the
// invariant forms.
struct TSystemFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';  // null: the locale groups no digits
    // Spreadsheet number-format codes: d, dd, m, mm, mmm, mmmm, yy, yyyy, h, hh,
    // mm (minutes), ss, AM/PM and literals in double quotes.
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");

    static TSystemFormatSettings Invariant() { return {}; }
    // The settings of the named locales (such as "de_DE.UTF-8"), for numbers and
    // for times.
    static TSystemFormatSettings FromLocaleNames(const QString& numeric, const QString& time);
    // The settings of the environment, read once.
    static const TSystemFormatSettings& System();
    // Tests only: other settings in place of the environment's, until ResetSystem.
    static void SetSystem(const TSystemFormatSettings& settings);
    static void ResetSystem();

    // A format of the C library's strftime as a number-format code; %r is
    // given as twelveHour.
    static QString FormatCodeOfStrftime(const QByteArray& format, const QByteArray& twelveHour = "%I:%M:%S %p");
};
