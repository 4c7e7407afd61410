/*
 * Recognises dates written as text, finds one format that fits a whole column, rewrites values and
 * parses them into date-times with or without a zone. A format name leads to a row of the
 * detector's table, and ReadParts turns that row's capture groups into numbers that ParseRow and
 * ParseZoned check. AfterConstruction must run first, because it creates the detector and the
 * translator. ConvertValue stores the current value and mask in the object and the clean-up steps
 * edit that stored value in place, so one parser handles one conversion at a time.
 */
#include "framework/dates/UDateFormatParser.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/src/base/UException.h"

// ---------------------------------------------------------------- TNameValueList

void TNameValueList::Set(const QString& name, const QString& value) {
    // Lower-cased keys make names match in either case. Setting a known name replaces its spelling
    // and value in place, so the positions held in FIndex stay valid.
    const QString key = name.toLower();
    auto it = FIndex.constFind(key);
    if (it != FIndex.constEnd()) {
        FNames[*it] = name;
        FValues[*it] = value;
        return;
    }
    // The size before the append is the position the new entry gets; inserting after the append
    // would point one too far.
    FIndex.insert(key, int(FNames.size()));
    FNames << name;
    FValues << value;
}

// An unknown name gives the empty text, just like a name stored with an empty value. Contains
// tells the two apart.
QString TNameValueList::Value(const QString& name) const {
    auto it = FIndex.constFind(name.toLower());
    return it == FIndex.constEnd() ? QString() : FValues[*it];
}

void TNameValueList::Clear() {
    FNames.clear();
    FValues.clear();
    FIndex.clear();
}

// ---------------------------------------------------------------- TDateFormatParser

namespace {

// Pairs the exact source text of a capture group with a label that ReadParts tests for. Equivalent
// spellings carry different meanings: (\d{2}) is a short year while (\d\d) is two fraction digits,
// so respelling a fragment changes what its digits are read as.
const char* const kTagByFragment[][2] = {
    {R"((\d{4}))", "YEAR_4_REG"},
    {R"((\d{2}))", "YEAR_2_REG"},
    {R"((1[0-2]|0?[0-9]))", "MONTH_D_REG"},
    {R"((1[0-2]|0[0-9]))", "MONTH_D_2_REG"},
    {R"(([^\d\s\-\\]*))", "MONTH_W_REG"},
    {R"(([1|2][0-9]|3[0-1]|0?[0-9]))", "DAY_REG"},
    {R"(([1|2][0-9]|3[0-1]|0[0-9]))", "DAY_2_REG"},
    {R"((2[0-4]|1[0-9]|0?[0-9]))", "HOUR_REG"},
    {R"(([0-5]?[0-9]))", "MINUTE_REG"},
    {R"((0?[0-9]|[1-5][0-9]))", "SECOND_REG"},
    {R"((\d{3}))", "F3_REG"},
    {R"((\d{6}))", "F6_REG"},
    {R"((\d{7}))", "F7_REG"},
    {R"((\d{9}))", "F9_REG"},
    {R"((\d))", "F1_REG"},
    {R"((\d\d))", "F2_REG"},
    {R"((19|20))", "CENTURY"},
};

// Day 0 of the serials from 61 on: 61 days later is 1900-03-01. Serials 1 to 59 need one day more,
// which ExcelSerialToDateTime adds.
const QDate kExcelEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
constexpr int kMaxOffsetMinutes = 18 * 60;

}  // namespace

// Leaves the detector and the translator unset; they exist after AfterConstruction, which Create
// calls.
TDateFormatParser::TDateFormatParser() : FSettings(TLocaleFormatSettings::Default()) {}

TDateFormatParser::~TDateFormatParser() = default;

std::unique_ptr<TDateFormatParser> TDateFormatParser::Create(const TLocaleFormatSettings* settings) {
    auto parser = std::make_unique<TDateFormatParser>();
    // Has to precede AfterConstruction, which builds the translator from FSettings. A null pointer
    // keeps the default settings.
    if (settings)
        parser->SetFormatSettings(*settings);
    parser->AfterConstruction();
    return parser;
}

void TDateFormatParser::AfterConstruction() {
    FDetector = std::make_unique<TDateFormatDetector>();
    FTranslator = std::make_unique<TDateLocaleTranslator>(FSettings);
    FMaskByDBFormat.Clear();
    RewriteMasks.clear();
    MonthNameMasks.clear();
    AmPmMasks.clear();
    // Maps each database format back to its table format. When two rows give the same database
    // format, ignoring case, the later row's format replaces the earlier one.
    for (const TDetectionRow& row : FDetector->DetectionTable())
        FMaskByDBFormat.Set(ToDBFormat(row.Format), row.Format);
    // Runs after the table's own entries are in, so it can replace them, and before the names are
    // collected, so that its additions show up in FFormatNames.
    InitDBFormats();
    FFormatNames = QStringList{AutoDetect()} + MaskByDBFormat().Names();
}

const TNameValueList& TDateFormatParser::TagByFragment() const {
    static const TNameValueList labels = [] {
        TNameValueList list;
        for (const auto& row : kTagByFragment)
            list.Set(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        return list;
    }();
    return labels;
}

const TNameValueList& TDateFormatParser::FormatPatterns() const {
    static const TNameValueList patterns = [] {
        TNameValueList list;
        // The rows belong to the process-wide table and not to the temporary detector, so the
        // reference stays valid through the loop.
        for (const TDetectionRow& row : TDateFormatDetector().DetectionTable())
            list.Set(row.Format, row.Pattern);
        return list;
    }();
    return patterns;
}

void TDateFormatParser::BeforeDestruction() {}

// Hooks without effect here. InitDBFormats runs during AfterConstruction, RewriteValue for masks
// listed in RewriteMasks, and NormalizeValue as the last step of ConvertValue. With ToDBFormat
// returning its argument, a database format equals the table's format.
void TDateFormatParser::InitDBFormats() {}
void TDateFormatParser::RewriteValue() {}
void TDateFormatParser::NormalizeValue() {}
QString TDateFormatParser::ToDBFormat(const QString& format) { return format; }

QString TDateFormatParser::DetectFormat(const QString& value) {
    // The failure marker passes through ToDBFormat as well, so the fallback to the default format
    // works as long as the marker comes back unchanged apart from case.
    QString format = ToDBFormat(DetectGeneric(value));
    if (format.toUpper() == QLatin1String("CANNOT DETECT"))
        return DefaultDBFormat();
    return format;
}

QString TDateFormatParser::GetSqlDateFormat(const QString& format, TFieldType fieldType) {
    Q_UNUSED(fieldType);
    return format;
}

// A format that is not a known database format is taken to be a mask already and returned as it
// is.
QString TDateFormatParser::MaskOfDBFormat(const QString& format) {
    return MaskByDBFormat().Contains(format) ? MaskByDBFormat().Value(format) : format;
}

QString TDateFormatParser::DefaultDBFormat() { return ToDBFormat(QStringLiteral("yyyy-mm-dd hh24:mi:ss")); }

QString TDateFormatParser::DetectGeneric(const QString& value) {
    // The caches hold verdicts drawn from earlier values, so a new detection starts without them.
    MonthNameMasks.clear();
    AmPmMasks.clear();
    return ValueFormat(value);
}

QString TDateFormatParser::ValueFormat(const QString& value) const {
    const QString format = FDetector->Detect(value);
    if (!format.contains(QLatin1String("TZR")))
        return format;
    // A row whose zone is digits without a sign reads no zone: no format.
    const TDetectionRow* row = FDetector->RowOfFormat(format);
    // ReadParts needs the prepared text, whereas Detect was given the raw value. It also fails on
    // a word that names no month, so such a value ends as undetected too.
    return row && ReadParts(*row, TDateFormatDetector::PrepareValue(value)) ? format
                                                                            : TDateFormatDetector::CannotDetect();
}

// Gives the zoneless counterpart of a format: the format itself when it names no zone, and the
// empty text when the format or its shortened form is not in the table.
QString TDateFormatParser::PlainMask(const QString& format) {
    const TDetectionRow* row = FDetector->RowOfFormat(MaskOfDBFormat(format));
    if (!row || !NamesZone(*row))
        return row ? row->Format : QString();
    QString mask = row->Format;
    // The variant with the blank comes first so that the blank goes too: "hh24:mi:ss TZR" must
    // become "hh24:mi:ss", since the lookup below compares exact text.
    for (const char* zone : {" TZR", "TZR", " UTC", "Z"})
        if (mask.endsWith(QLatin1String(zone))) {
            mask.chop(qsizetype(std::strlen(zone)));
            break;
        }
    return FDetector->RowOfFormat(mask) ? mask : QString();
}

// Returns the first format in table order that fits all the values, or the failure marker, also
// for an empty list. The first value proposes rows and the other values confirm or reject them.
QString TDateFormatParser::FormatOfAll(const QStringList& values) const {
    // A format without fraction digits reads a fraction after the seconds too
    // (a writer leaves out a fraction of zero: 10:30:00 beside 10:30:00.5).
    static const QRegularExpression fraction(QStringLiteral("(:\\d\\d)[.,]\\d+"));
    // Cuts 10:30:00.5 to 10:30:00. The colon and two digits required in front keep the dots of a
    // date such as 12.05.2020 untouched.
    const auto withoutFraction = [](const QString& text) {
        return QString(text).replace(fraction, QStringLiteral("\\1"));
    };
    // A value without a format of its own ends the search at once.
    QStringList prepared;
    prepared.reserve(values.size());
    for (const QString& value : values) {
        if (ValueFormat(value) == TDateFormatDetector::CannotDetect() &&
            ValueFormat(withoutFraction(value)) == TDateFormatDetector::CannotDetect())
            return TDateFormatDetector::CannotDetect();
        prepared << TDateFormatDetector::PrepareValue(value);
    }
    if (prepared.isEmpty())
        return TDateFormatDetector::CannotDetect();
    const std::vector<TDetectionRow>& table = FDetector->DetectionTable();
    // As ValueFormat: a zone of digits without a sign reads no zone.
    const auto fits = [this](const TDetectionRow& row, const QString& text) {
        return !row.Format.contains(QLatin1String("TZR")) || ReadParts(row, text).has_value();
    };
    // Resumes behind each rejected row, so table order decides between ambiguous formats. If the
    // table holds month-first before day-first, 01/02/2020 proposes month-first, a later
    // 13/02/2020 rejects it, and the search goes on to day-first.
    const auto search = [&](const QString& first) {
        for (int row = FDetector->DetectRow(first); row >= 0; row = FDetector->DetectRow(first, row + 1)) {
            const TDetectionRow& candidate = table[size_t(row)];
            const bool fractionless = !candidate.Format.contains(QLatin1Char('f'));
            bool all = fits(candidate, first);
            for (qsizetype i = 1; all && i < prepared.size(); ++i) {
                const QString value = fractionless ? withoutFraction(prepared[i]) : prepared[i];
                // Two bit tests spare the costlier match. Take a value with minus, colon and
                // space, 2 + 8 + 64 = 74: a row requiring slash (1) fails the first test, and a
                // row allowing just minus and colon (10) fails the second, because 64 is left
                // over.
                const quint32 kinds = TCharKinds::Of(value);
                all = !(candidate.Required & ~kinds) && !(kinds & ~candidate.Allowed) && candidate.Matches(value) &&
                      fits(candidate, value);
            }
            if (all)
                return candidate.Format;
        }
        return TDateFormatDetector::CannotDetect();
    };
    const QString found = search(prepared.first());
    const QString plain = withoutFraction(prepared.first());
    // A second pass is needed when the first value has a fraction and a later one has none. With
    // 10:30:00.5 and 10:30:00, a fraction format fails on the second value, and a format without
    // fraction may not be proposed for the first until its .5 is cut.
    if (found != TDateFormatDetector::CannotDetect() || plain == prepared.first())
        return found;
    return search(plain);
}

QString TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, int column) {
    // The column is checked against the first row alone. A shorter row further down yields an
    // empty value, which is skipped. The marker returned here is upper case while FormatOfAll
    // returns the detector's spelling, so compare without regard to case.
    if (rows.isEmpty() || column < 0 || column >= rows.first().size())
        return QStringLiteral("CANNOT DETECT");
    // "N/A" stands for no value, as in the number test.
    QStringList values;
    for (const QStringList& row : rows) {
        const QString value = row.value(column);
        if (!value.isEmpty() && value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) != 0)
            values << value;
    }
    if (values.isEmpty())
        return QStringLiteral("CANNOT DETECT");
    MonthNameMasks.clear();
    AmPmMasks.clear();
    return FormatOfAll(values);
}

// Samples the column as DetectColumnFormat does, but answers with the default database format
// where that method reports failure.
QString TDateFormatParser::DetectColumnDBFormat(const TSampleRows& rows, int column) {
    const QString def = DefaultDBFormat();
    if (rows.isEmpty() || column < 0 || column >= rows.first().size())
        return def;
    QStringList values;
    for (const QStringList& row : rows) {
        const QString value = row.value(column);
        if (!value.isEmpty() && value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) != 0)
            values << value;
    }
    if (values.isEmpty())
        return def;
    MonthNameMasks.clear();
    AmPmMasks.clear();
    const QString result = FormatOfAll(values);
    if (result.compare(QLatin1String("Cannot Detect"), Qt::CaseInsensitive) == 0)
        return def;
    // The default has already been through ToDBFormat, so a result equal to it is not converted
    // again.
    return result == def ? result : ToDBFormat(result);
}

// A name containing ISODATE in either case stands for a wrapper and not a layout, so the full ISO
// mask with T, fraction and zone is converted in its place.
QString TDateFormatParser::GetDBFormat(const QString& format) {
    QString f =
        format.toUpper().contains(QLatin1String("ISODATE")) ? QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffTZR") : format;
    return ToDBFormat(f);
}

// Sets Value and Mask, the state that the clean-up steps work on. An empty value returns early and
// leaves Mask and GivenFormat from the previous call.
QString TDateFormatParser::ConvertValue(const QString& value, const QString& formatName) {
    Value = value;
    if (value.isEmpty())
        return value;
    GivenFormat = formatName;
    // Detecting per record takes the mask from this very value; otherwise the given database
    // format is translated to its mask.
    if (formatName.toLower() == DetectPerRecord())
        Mask = ValueFormat(value);
    else
        Mask = MaskOfDBFormat(formatName);
    // A mask listed for rewriting takes precedence, so an Excel mask in that list goes to
    // RewriteValue and not to the serial conversion.
    if (NeedsRewrite(Mask))
        RewriteValue();
    else if (Mask == QLatin1String("Excel DateTime") || Mask == QLatin1String("Excel Date") ||
             Mask == QLatin1String("Excel Time"))
        ExcelSerialToText();
    NormalizeValue();
    return Value;
}

bool TDateFormatParser::NeedsRewrite(const QString& format) const { return RewriteMasks.contains(format); }

void TDateFormatParser::ClearLocaleCaches() {
    MonthNameMasks.clear();
    AmPmMasks.clear();
}

// ---------------------------------------------------------------- clean-up steps

void TDateFormatParser::RemoveFraction() {
    if (!Mask.contains(QLatin1Char('f')) && !Mask.contains(QLatin1String("ISODate")))
        return;
    static const QRegularExpression re(QStringLiteral(R"(([\:|\.]\d{1,9})\s?[A|a|P|p]?[M|m]?$)"));
    QRegularExpressionMatch m = re.match(Value);
    if (!m.hasMatch())
        return;
    const QString part = m.captured(1);
    qsizetype pos = Value.indexOf(part);
    if (pos >= 0)
        Value.remove(pos, part.size());
}

void TDateFormatParser::RemoveTimeZone() {
    if (!Mask.contains(QLatin1String("TZR")) && !Mask.contains(QLatin1String("ISODate")))
        return;
    // Matches an offset at the end of the text, with or without colon and minutes. From "10:30:00
    // +01:00" it takes "+01:00" and leaves the blank before it.
    static const QRegularExpression re(QStringLiteral(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)"));
    QRegularExpressionMatch m = re.match(Value);
    if (m.hasMatch()) {
        const QString part = m.captured(0);
        qsizetype pos = Value.indexOf(part);
        if (pos >= 0 && !part.isEmpty())
            Value.remove(pos, part.size());
    }
    for (const char* suffix : {"GMT", "UTC"}) {
        const QLatin1String s(suffix);
        if (Value.endsWith(s))
            Value = Value.left(Value.indexOf(s));
    }
}

// Reduces ISODate("2020-01-02T10:30:00Z") to the text between the quotes. If the opening or the
// closing part is missing, Value becomes empty.
void TDateFormatParser::UnwrapIsoDate() {
    if (!Mask.contains(QLatin1String("ISODate")))
        return;
    static const QString open = QStringLiteral("ISODate(\"");
    qsizetype start = Value.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0) {
        Value.clear();
        return;
    }
    start += open.size();
    qsizetype end = Value.indexOf(QLatin1String("\")"), start);
    Value = end < 0 ? QString() : Value.mid(start, end - start);
}

// Replaces the first capital T without consulting Mask, so the caller must know that it is the
// separator: 02-OCT-2020 would lose the T of its month.
void TDateFormatParser::ReplaceTWithBlank() {
    qsizetype pos = Value.indexOf(QLatin1Char('T'));
    if (pos >= 0)
        Value[pos] = QLatin1Char(' ');
}

void TDateFormatParser::RemoveTrailingZ() {
    if (Value.endsWith(QLatin1Char('Z')))
        Value.chop(1);
}

void TDateFormatParser::RemoveWeekday() {
    if (!Mask.contains(QLatin1String("dy")))
        return;
    // The comma wins when the mask has one: "Thu, 02 Jan 2020" becomes "02 Jan 2020". Without the
    // separator the position is -1, so the text is kept from its start and merely trimmed.
    const QChar sep = Mask.contains(QLatin1String("dy,")) ? QLatin1Char(',') : QLatin1Char(' ');
    qsizetype pos = Value.indexOf(sep);
    Value = Value.mid(pos + 1).trimmed();
}

// Remembers a mask once a value under it held a local marker, and later values skip the check. A
// negative answer is not stored, because the next value may still hold one.
bool TDateFormatParser::NeedsAmPmTranslation() {
    if (AmPmMasks.contains(Mask))
        return true;
    if (Mask.contains(QLatin1String("AM")) && FTranslator->HasAmPm(Value)) {
        AmPmMasks << Mask;
        return true;
    }
    return false;
}

// Works like NeedsAmPmTranslation, with the mask upper-cased first so that both mon and MON count.
bool TDateFormatParser::NeedsMonthTranslation() {
    if (MonthNameMasks.contains(Mask))
        return true;
    if (Mask.toUpper().contains(QLatin1String("MON")) && FTranslator->HasLocalMonthName(Value)) {
        MonthNameMasks << Mask;
        return true;
    }
    return false;
}

void TDateFormatParser::TranslateAmPm() {
    if (NeedsAmPmTranslation())
        Value = FTranslator->TranslateAmPm(Value);
}

void TDateFormatParser::TranslateMonthNames() {
    if (NeedsMonthTranslation())
        Value = FTranslator->TranslateMonthNames(Value);
}

void TDateFormatParser::MonthNamesToNumbers() {
    if (Mask.toUpper().contains(QLatin1String("MON")))
        Value = FTranslator->MonthNamesToNumbers(Value);
}

// ---------------------------------------------------------------- spreadsheet serials

std::optional<QDateTime> TDateFormatParser::ExcelSerialToDateTime(double serial) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)  // beyond 9999-12-31
        return std::nullopt;
    // Rounding before the split lets a time just short of midnight carry into the next day:
    // 1.9999999999 becomes 172800000 ms, which is day 2 at 00:00. Splitting first could give a
    // time of 24 hours.
    const qint64 ms = std::llround(serial * double(kMsPerDay));
    const qint64 days = ms / kMsPerDay;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms % kMsPerDay));
    QDate date;
    if (days == 60)
        return std::nullopt;  // 1900-02-29, which the spreadsheet counts and the calendar has not
    // Serial 1 has to be 1900-01-01, two days after the epoch, and 59 has to be 1900-02-28. Day 0
    // is not shifted and stays 1899-12-30.
    if (days >= 1 && days < 60)
        date = kExcelEpoch.addDays(days + 1);
    else
        date = kExcelEpoch.addDays(days);
    return QDateTime(date, time, Qt::UTC);
}

// Replaces the serial in Value by text. Text that is no number, a negative number or a serial past
// the last supported day leaves Value unchanged.
void TDateFormatParser::ExcelSerialToText() {
    bool ok = false;
    const double serial = QLocale::c().toDouble(Value.trimmed(), &ok);
    if (!ok || !std::isfinite(serial) || serial < 0)
        return;
    const qint64 ms = std::llround(serial * double(kMsPerDay));
    const QString timeText = QTime::fromMSecsSinceStartOfDay(int(ms % kMsPerDay)).toString(QStringLiteral("HH:mm:ss"));
    // Below 1 there is no day part, so 0.5 becomes 12:00:00 without a date.
    if (serial < 1) {
        Value = timeText;
        return;
    }
    // The written dot decides, not the fraction: 43831 gives 2020-01-01, while 43831.0 gives
    // 2020-01-01 00:00:00.
    const bool withTime = Value.contains(QLatin1Char('.'));
    QString dateText;
    // ExcelSerialToDateTime returns nothing for this day since QDate cannot hold it, but as text
    // it can still be written.
    if (ms / kMsPerDay == 60) {
        dateText = QStringLiteral("1900-02-29");
    } else {
        std::optional<QDateTime> dt = ExcelSerialToDateTime(serial);
        if (!dt)
            return;
        dateText = dt->date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    Value = withTime ? dateText + QLatin1Char(' ') + timeText : dateText;
}

// ---------------------------------------------------------------- parsing

std::optional<QDateTime> TDateFormatParser::ParseDateTime(const QString& value, const QString& format,
                                                          QString* fraction) {
    const QString prepared = TDateFormatDetector::PrepareValue(value);
    // Accepts a database format or a table format. If neither leads to a row, the value itself is
    // used to find one.
    QString fmt = MaskByDBFormat().Contains(format) ? MaskByDBFormat().Value(format) : format;
    const TDetectionRow* row = FDetector->RowOfFormat(fmt);
    if (!row) {
        int index = FDetector->DetectRow(prepared);
        if (index < 0)
            return std::nullopt;
        row = &FDetector->DetectionTable()[size_t(index)];
    }
    return ParseRow(*row, prepared, fraction);
}

// Reads prepared text by one row. Text that does not fit gives nothing, while digits that fit but
// form no real date or time, such as 31 February, throw.
std::optional<QDateTime> TDateFormatParser::ParseRow(const TDetectionRow& row, const QString& prepared,
                                                     QString* fraction) {
    if (row.Format.startsWith(QLatin1String("Excel "))) {
        bool ok = false;
        double serial = QLocale::c().toDouble(prepared, &ok);
        if (!ok)
            return std::nullopt;
        return ExcelSerialToDateTime(serial);
    }
    if (row.Format == QLatin1String("ISODate")) {
        const TDetectionRow* inner = nullptr;
        const QString text = IsoDateInner(prepared, &inner);
        // IsoDateInner does not hand back an ISODate row, so this recursion ends after one level.
        return inner ? ParseRow(*inner, text, fraction) : std::nullopt;
    }
    const std::optional<TDateParts> parts = ReadParts(row, prepared);
    if (!parts)
        return std::nullopt;
    const QDate date(parts->Year, parts->Month, parts->Day);
    if (!date.isValid())
        throw Exception(QStringLiteral("Invalid argument to date encode"));
    // Scaled to milliseconds: ".5" is 500, ".123456" is 123.
    const int msec = parts->Fraction.isEmpty() ? 0 : (parts->Fraction + QStringLiteral("00")).left(3).toInt();
    // The hour fragment lets 24 through but QTime ends at 23, so 24:00 is refused by the check
    // below.
    const QTime time(parts->Hour, parts->Minute, parts->Second, msec);
    if (!time.isValid())
        throw Exception(QStringLiteral("Invalid argument to time encode"));
    if (fraction)
        *fraction = parts->Fraction;
    // Holds the clock time as written, merely labelled UTC. An offset in the text is not applied:
    // 10:30 +01:00 yields 10:30. ParseZoned keeps the offset.
    return QDateTime(date, time, Qt::UTC);
}

QString TDateFormatParser::IsoDateInner(const QString& prepared, const TDetectionRow** row) const {
    *row = nullptr;
    // Upper case because PrepareValue has already raised the letters.
    static const QRegularExpression inner(QStringLiteral(R"re(^ISODATE\(\s*"([^"]*)"\s*\))re"));
    QRegularExpressionMatch m = inner.match(prepared);
    if (!m.hasMatch())
        return {};
    const QString text = m.captured(1);
    const int index = FDetector->DetectRow(text);
    if (index >= 0 && FDetector->DetectionTable()[size_t(index)].Format != QLatin1String("ISODate"))
        *row = &FDetector->DetectionTable()[size_t(index)];
    // The text is returned even when no row was found, so that ParseZoned can still try it as ISO.
    return text;
}

// Turns capture groups into numbers by their labels: label i belongs to group i + 1. Ranges are
// not checked here; ParseRow and ParseZoned do that when they build the date and time.
std::optional<TDateFormatParser::TDateParts> TDateFormatParser::ReadParts(const TDetectionRow& row,
                                                                          const QString& prepared) const {
    QRegularExpressionMatch m = row.Regex.match(prepared);
    if (!m.hasMatch())
        return std::nullopt;
    TDateParts p;
    int century = -1;
    bool haveHour = false, haveMinute = false, haveZoneMinute = false;
    QString yearShort;
    for (int i = 0; i < row.GroupLabels.size() && i < m.lastCapturedIndex(); ++i) {
        const QString& label = row.GroupLabels[i];
        if (label.isEmpty())
            continue;
        const QString text = m.captured(i + 1).trimmed();
        bool ok = false;
        // An optional group that took no part gives empty text, the conversion fails, and the part
        // keeps its initial value.
        const int number = text.toInt(&ok);
        if (label == QLatin1String("YEAR_4_REG")) {
            if (ok)
                p.Year = number;
        } else if (label == QLatin1String("YEAR_2_REG")) {
            // Held back until the loop ends, because the century may stand in a group of its own.
            yearShort = text;
        } else if (label == QLatin1String("CENTURY")) {
            if (ok)
                century = number;
        } else if (label == QLatin1String("MONTH_D_REG") || label == QLatin1String("MONTH_D_2_REG")) {
            if (ok)
                p.Month = number;
        } else if (label == QLatin1String("MONTH_W_REG")) {
            p.Month = FTranslator->MonthNumber(text);
            if (p.Month == 0)
                return std::nullopt;  // a word that names no month
        } else if (label == QLatin1String("DAY_REG") || label == QLatin1String("DAY_2_REG")) {
            if (ok)
                p.Day = number;
        } else if (label == QLatin1String("HOUR_REG")) {
            // The first hour group counts; a further group with the same label cannot overwrite
            // it. Minutes follow the same rule.
            if (ok && !haveHour)
                p.Hour = number;
            haveHour = true;
        } else if (label == QLatin1String("MINUTE_REG")) {
            if (ok && !haveMinute)
                p.Minute = number;
            haveMinute = true;
        } else if (label == QLatin1String("SECOND_REG")) {
            if (ok)
                p.Second = number;
        } else if (label == QLatin1String("ZONE_HOUR")) {
            // The sign stands just before the hours. Digits without one are
            // no zone: "10:30:61" is no 10:30:06 at +01:00.
            const qsizetype at = m.capturedStart(i + 1);
            const QChar sign = at > 0 ? prepared[at - 1] : QChar();
            if (sign != QLatin1Char('-') && sign != QLatin1Char('+'))
                return std::nullopt;
            // The sign stays apart from the amount so that minutes add correctly: -05:30 is sign
            // -1 and 300 + 30 = 330, hence -330. With a signed hour, -300 + 30 would give -270.
            p.ZoneSign = sign == QLatin1Char('-') ? -1 : 1;
            p.ZoneMinutes = ok ? number * 60 : 0;
        } else if (label == QLatin1String("ZONE_MINUTE")) {
            if (ok && !haveZoneMinute)
                p.ZoneMinutes += number;
            haveZoneMinute = true;
        } else if (label.startsWith(QLatin1Char('F'))) {
            // Kept as digits, since a number would lose leading zeros: "05" must come out as 50 ms
            // and not 5.
            p.Fraction = text;
        }
    }
    if (!yearShort.isEmpty()) {
        bool ok = false;
        int yy = yearShort.toInt(&ok);
        // Without a century group 20 is assumed, so 99 is 2099; with a captured 19 it is 1999.
        if (ok)
            p.Year = (century >= 0 ? century : 20) * 100 + yy;
    }
    if (row.Format.contains(QLatin1String("AM"))) {
        // No label stands for the marker, so the whole match is searched. Marker 2 turns 11 into
        // 23 and leaves 12 alone; marker 1 turns 12 into 0.
        int marker = FTranslator->AmPmOf(m.captured(0));
        if (marker == 2 && p.Hour < 12)
            p.Hour += 12;
        else if (marker == 1 && p.Hour == 12)
            p.Hour = 0;
    }
    return p;
}

// Reads a value together with its offset and returns nothing when the matching row names no zone,
// instead of assuming one. Text that no row matches is tried as ISO.
std::optional<TZonedTime> TDateFormatParser::ParseZoned(const QString& value) {
    QString prepared = TDateFormatDetector::PrepareValue(value);
    int index = FDetector->DetectRow(prepared);
    if (index < 0)
        return CheckedOffset(TZonedTime::FromIso(prepared));
    const TDetectionRow* row = &FDetector->DetectionTable()[size_t(index)];
    if (row->Format == QLatin1String("ISODate")) {
        prepared = IsoDateInner(prepared, &row);
        if (!row)
            return CheckedOffset(TZonedTime::FromIso(prepared));
    }
    if (!NamesZone(*row))
        return std::nullopt;
    const std::optional<TDateParts> parts = ReadParts(*row, prepared);
    if (!parts)
        return std::nullopt;
    TZonedTime t;
    t.Date = QDate(parts->Year, parts->Month, parts->Day);
    t.Time = QTime(parts->Hour, parts->Minute, parts->Second);
    // The time is built without milliseconds and the digits are carried here, so precision beyond
    // milliseconds survives.
    t.Fraction = parts->Fraction;
    t.OffsetMinutes = parts->ZoneSign * parts->ZoneMinutes;
    if (!t.Date.isValid())
        throw Exception(QStringLiteral("Invalid argument to date encode"));
    if (!t.Time.isValid())
        throw Exception(QStringLiteral("Invalid argument to time encode"));
    return CheckedOffset(t);
}

// A zone shows as a captured offset, a closing Z or the word UTC. The last two have no digits to
// capture, so the format's text has to be checked.
bool TDateFormatParser::NamesZone(const TDetectionRow& row) {
    return row.GroupLabels.contains(QLatin1String("ZONE_HOUR")) || row.Format.endsWith(QLatin1Char('Z')) ||
           row.Format.contains(QLatin1String("UTC"));
}

// Passes an absent time through and accepts offsets up to the limit on either side: 18:00 is 1080
// minutes and passes, 18:01 is 1081 and throws.
std::optional<TZonedTime> TDateFormatParser::CheckedOffset(const std::optional<TZonedTime>& time) {
    if (time && std::abs(time->OffsetMinutes) > kMaxOffsetMinutes)
        throw Exception(QStringLiteral("The time zone offset %1 is beyond 18 hours").arg(time->OffsetText()));
    return time;
}
