#pragma once
// Number-format formatter: turns a number or a date serial into the text that a
// spreadsheet shows for it under a number format code, with the colour of the
// section used.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Separators and names the formatter writes; by default the user's decimal
// and thousands separators, English names, '/' date and ':' time separator.
struct TExcelMaskSettings {
    TExcelMaskSettings();
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;  // Sunday first
    QStringList LongDayNames;
};

class TExcelMask {
public:
    static constexpr int MaxCodeLength = 255;

    TExcelMask() = default;
    explicit TExcelMask(const TExcelMaskSettings& settings) : FSettings(settings) {}

    void SetMask(const QString& code);
    QString FormatNumber(double value);
    // Colour of the section used by the last FormatNumber, red in the low byte.
    uint32_t Color() const { return FColor; }
    bool HasColor() const { return FHasColor; }
    void SetDate1904(bool value) { FDate1904 = value; }
    bool Date1904() const { return FDate1904; }
    void SetSettings(const TExcelMaskSettings& settings) { FSettings = settings; }

    // The general number text: at most 15 significant digits.
    static QString GeneralText(double value, QChar decimalSeparator = u'.');

    enum TokenKind : uint8_t {
        tkLiteral,
        tkGeneral,
        tkText,
        tkDigit0,
        tkDigitHash,
        tkDigitQ,
        tkPoint,
        tkPercent,
        tkComma,
        tkExp,
        tkSlash,
        tkYear2,
        tkYear4,
        tkMonth,
        tkMonth2,
        tkMonthShort,
        tkMonthLong,
        tkMonthLetter,
        tkDay,
        tkDay2,
        tkDayShort,
        tkDayLong,
        tkHour,
        tkHour2,
        tkMinute,
        tkMinute2,
        tkSecond,
        tkSecond2,
        tkElapsedHour,
        tkElapsedMinute,
        tkElapsedSecond,
        tkAmPm,
        tkSubSecond
    };
    // One token of a section: its kind, and the text of a literal.
    struct TMaskData {
        TokenKind Kind;
        QString Text;   // literal text; for tkAmPm the spelling ("AM/PM", "A/P", "a/p")
        int Count = 0;  // digits of elapsed/subsecond tokens, exponent sign flag
    };

    using TMaskDataList = std::vector<TMaskData>;

private:
    struct Section {
        TMaskDataList Tokens;
        bool HasColor = false;
        uint32_t Color = 0;
        bool HasCondition = false;
        int CondOp = 0;  // 1 <, 2 <=, 3 >, 4 >=, 5 =, 6 <>
        double CondValue = 0;
        bool IsDate = false;
        bool IsText = false;
    };

    void ParseSection(const QString& text, Section& section);
    void ParseBracket(const QString& content, Section& section);
    QString FormatSection(const Section& section, double value, bool showMinus);
    QString FormatDateTime(const Section& section, double value);
    QString FormatNumberSection(const Section& section, double value, bool showMinus);
    QString FormatFraction(const Section& section, double value, bool showMinus, size_t slash);
    static bool Matches(const Section& section, double value);

    TExcelMaskSettings FSettings;
    QString FCode;
    std::vector<Section> FSections;
    uint32_t FColor = 0;
    bool FHasColor = false;
    bool FDate1904 = false;
};
