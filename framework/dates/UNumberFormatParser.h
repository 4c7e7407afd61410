#pragma once
#include <QChar>
#include <QString>

#include "common/src/base/UObject.h"
#include "framework/dates/ULocaleFormatSettings.h"

// How a source writes its numbers; the names appear in the log.
enum TNumberFormat {
    nfUndefined,
    nfNethedland,  // decimal comma, "." for thousands, minus sign possibly at the end
    nfBoolean,
    nfHex,
    nfDollar,
    nfNumberInt,
    nfNumberLong,
    nfNormal,
};

QString NumberFormatName(TNumberFormat kind);

// FastStringReplace flags.
enum : int { rfReplaceAll = 1, rfIgnoreCase = 2 };

// Replaces the first (or with rfReplaceAll every) occurrence of oldText;
// rfIgnoreCase compares without regard to case.
QString FastStringReplace(const QString& text, const QString& oldText, const QString& newText, int flags);

// Every character one of 0-9 and A-F (upper case), at least one a letter.
bool IsHexText(const QString& text);

// A number in the invariant form: blanks before it, an optional sign, digits,
// an optional "." with digits and an optional exponent; nothing after it.
bool IsNumberText(const QString& text);

// Recognises how a column writes its numbers and converts each value to the
// destination's form.
class TNumberFormatParser : public TObject {
    QUORLANE_CLASS(TNumberFormatParser)
public:
    // The locale's decimal separator; the import separator defaults to the
    // program-wide value (config.ini [DBImport] DecimalSeparator once the
    // program has set it), else the locale's.
    explicit TNumberFormatParser(const TLocaleFormatSettings& settings = TLocaleFormatSettings::Default());

    // The program-wide import separator; a null character means "the locale's".
    static void SetDefaultImportDecimalSeparator(QChar separator);
    static QChar DefaultImportDecimalSeparator();

    QChar LocaleDecimalSeparator;
    QChar ImportDecimalSeparator;

    TNumberFormat DetectFormat(const QString& text) const;

    // The target "DB" asks for the local form, anything else for the SQL
    // literal form. When isNumber is given it receives whether the result is
    // a valid number in that form (text that is no number passes through
    // converted by the rules, and must not be written unquoted); it is false
    // too when GroupsThousands is.
    QString FormatNumber(const QString& text, TNumberFormat kind, const QString& target,
                         bool* isNumber = nullptr) const;

    // Whether each separator that the conversion of text drops groups the
    // integer part by thousands: "1,234.5" does, "1,5" and "1,2,3" in a
    // decimal-point column do not (dropping their commas would make another
    // number of them). True when the conversion drops none.
    bool GroupsThousands(const QString& text, TNumberFormat kind, const QString& target) const;

private:
    QString Convert(const QString& text, TNumberFormat kind, bool localForm) const;
};
