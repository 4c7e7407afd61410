#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "common/src/base/UObject.h"
#include "framework/dates/UDateFormatDetector.h"
#include "framework/dates/UDateLocaleTranslator.h"
#include "framework/dates/UZonedTime.h"
#include "framework/dates/ULocaleFormatSettings.h"
#include "framework/core/UFieldType.h"

// Sample records as the source options read them: each a list of field texts.
using TSampleRows = QList<QStringList>;

// An ordered name=value list whose names are looked up without regard to case.
// Setting a name that is present replaces that row's value in its place.
class TNameValueList {
public:
    void Set(const QString& name, const QString& value);
    bool Contains(const QString& name) const { return FIndex.contains(name.toLower()); }
    QString Value(const QString& name) const;
    const QStringList& Names() const { return FNames; }
    int Count() const { return int(FNames.size()); }
    void Clear();

private:
    QStringList FNames;
    QStringList FValues;
    QHash<QString, int> FIndex;  // lower-cased name -> row
};

// Turns the date format of a column into the form a destination understands,
// detects the formats of values and sample columns, rewrites date values for
// the destination and parses date texts.
//
// Created in two phases: the creator calls AfterConstruction(), which builds
// the tables and runs the subclass's InitDBFormats. Use Create() for the
// generic parser.
class TDateFormatParser : public TObject {
    QUORLANE_CLASS(TDateFormatParser)
public:
    TDateFormatParser();
    ~TDateFormatParser() override;

    // The generic parser, fully constructed; settings default to the user's locale.
    static std::unique_ptr<TDateFormatParser> Create(const TLocaleFormatSettings* settings = nullptr);

    // Before AfterConstruction(): the locale whose month names and AM/PM texts are read.
    void SetFormatSettings(const TLocaleFormatSettings& settings) { FSettings = settings; }
    const TLocaleFormatSettings& FormatSettings() const { return FSettings; }

    void AfterConstruction() override;
    void BeforeDestruction() override;

    static QString AutoDetect() { return QStringLiteral("Auto Detect"); }
    static QString DetectPerRecord() { return QStringLiteral("detect per record"); }

    // Overridable operations.
    virtual void InitDBFormats();
    virtual void RewriteValue();
    virtual void NormalizeValue();
    virtual QString ToDBFormat(const QString& format);
    virtual QString DetectFormat(const QString& value);
    virtual QString GetSqlDateFormat(const QString& format, TFieldType fieldType);
    // The generic mask of a database form (the reverse map, names without
    // regard to case); the form itself when the map has none.
    virtual QString MaskOfDBFormat(const QString& format);

    // Detection.
    QString DefaultDBFormat();
    QString DetectGeneric(const QString& value);
    // The format of a value's own row; "Cannot Detect" also for a row of a
    // zone whose value gives the zone no sign or "Z".
    QString ValueFormat(const QString& value) const;
    // The format of a column: the first format of the table that every value
    // of the sample (but empty ones and "N/A") fits; "Cannot Detect" when none
    // fits them all (a value never gets a format it contradicts).
    QString DetectColumnFormat(const TSampleRows& rows, int column);
    QString DetectColumnDBFormat(const TSampleRows& rows, int column);
    QString GetDBFormat(const QString& format);

    // Rewriting one value for the destination.
    QString ConvertValue(const QString& value, const QString& formatName);
    bool NeedsRewrite(const QString& format) const;
    void ClearLocaleCaches();

    // Clean-up steps on Value, guided by Mask.
    void RemoveFraction();
    void RemoveTimeZone();
    void UnwrapIsoDate();
    void ReplaceTWithBlank();
    void RemoveTrailingZ();
    void RemoveWeekday();
    void TranslateAmPm();
    void TranslateMonthNames();
    void MonthNamesToNumbers();
    bool NeedsAmPmTranslation();
    bool NeedsMonthTranslation();

    // A spreadsheet serial in Value (read with "."; other text is left as it
    // is) becomes "hh:nn:ss" below 1, else "yyyy-mm-dd", with " hh:nn:ss" when
    // it has a fraction.
    void ExcelSerialToText();
    // Days since 1899-12-30 with the spreadsheet's 1900 leap day: serials 1 to
    // 59 are 1900-01-01 to 1900-02-28, 60 is the day that does not exist (no
    // result). The fraction is rounded to milliseconds before it is split.
    static std::optional<QDateTime> ExcelSerialToDateTime(double serial);

    // The date-time of a value in a format of the table (or a name of
    // DBFormats); the format of the value itself for "Auto Detect", "detect
    // per record" or an unknown format. No result when the value does not
    // match: callers keep the text. Parts out of range raise the date or time
    // encoding error. The value is prepared as for detection. fraction, when
    // given, receives the digits after the seconds as written (the result
    // holds milliseconds only).
    std::optional<QDateTime> ParseDateTime(const QString& value, const QString& format, QString* fraction = nullptr);
    // The value read in its own format when that format names an offset from
    // UTC (a zone, "Z", "UTC"; also inside ISODate(...)), or, where no format
    // matches, as an ISO 8601 time with a zone (TZonedTime::FromIso); no
    // result for any other value. Parts out of range and offsets beyond 18
    // hours raise.
    std::optional<TZonedTime> ParseZoned(const QString& value);
    // The format of the table (ParseDateTime's) that a value without a zone
    // is read with in a column of this date format (or its database form):
    // the format itself, or, for one that names a zone, the same format
    // without it ("yyyy-mm-dd hh24:mi:ssTZR" reads "2024-01-02 10:30:00" as
    // "yyyy-mm-dd hh24:mi:ss"). Empty for a format the table does not hold
    // (Auto Detect, detect per record, a form of the database's own) and for
    // a zone's format whose form without it the table does not hold.
    QString PlainMask(const QString& format);

    const QStringList& FormatNames() const { return FFormatNames; }
    // Database form of each format (ToDBFormat) to the format, forms without
    // regard to case; a later format whose form equals an earlier one's takes its row.
    const TNameValueList& MaskByDBFormat() const { return FMaskByDBFormat; }
    // The same for every parser: built once, on first use.
    // Format to its detection pattern.
    const TNameValueList& FormatPatterns() const;
    // Pattern piece (a group of a detection pattern) to the tag of the date
    // part it reads: "(\d{4})" YEAR_4_REG and the other thirteen, then the
    // pieces only the program's patterns hold: "(\d)" F1_REG, "(\d\d)" F2_REG
    // (a two-digit fraction, told apart from the two-digit year) and "(19|20)"
    // CENTURY. Any other piece has no tag.
    const TNameValueList& TagByFragment() const;
    const TDateFormatDetector* Detector() const { return FDetector.get(); }
    const TDateLocaleTranslator* Translator() const { return FTranslator.get(); }

    QString Mask;
    QString Value;
    QString GivenFormat;  // the format text ConvertValue was given

protected:
    QStringList RewriteMasks;
    QStringList MonthNameMasks;
    QStringList AmPmMasks;

private:
    // The parts a row's groups read from a value; the zone's minutes east of UTC.
    struct TDateParts {
        int Year = 1900, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
        QString Fraction;
        int ZoneSign = 1;
        int ZoneMinutes = 0;
    };
    std::optional<QDateTime> ParseRow(const TDetectionRow& row, const QString& prepared, QString* fraction);
    std::optional<TDateParts> ReadParts(const TDetectionRow& row, const QString& prepared) const;
    // The first format of the table that every value fits, "Cannot Detect"
    // when none does (or no value is given).
    QString FormatOfAll(const QStringList& values) const;
    // Whether a row's format names an offset from UTC: a zone, "Z" or "UTC".
    static bool NamesZone(const TDetectionRow& row);
    // The time; raises for an offset beyond 18 hours.
    static std::optional<TZonedTime> CheckedOffset(const std::optional<TZonedTime>& time);
    // The text inside ISODate("...") and its row (null when none, or ISODate again).
    QString IsoDateInner(const QString& prepared, const TDetectionRow** row) const;

    TLocaleFormatSettings FSettings;
    std::unique_ptr<TDateFormatDetector> FDetector;
    std::unique_ptr<TDateLocaleTranslator> FTranslator;
    TNameValueList FMaskByDBFormat;
    QStringList FFormatNames;
};
