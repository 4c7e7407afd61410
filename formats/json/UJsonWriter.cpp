/*
 * Turns rows of column texts into JSON objects and writes them in the chosen layout. BeforeWork
 * settles the member names, decimal separator and layout and writes the opening text; a row then
 * goes through BeginRow, SetValue for its columns and Write, and AfterWork adds the closing text.
 * SetValue stores finished name and value pairs, which Write joins, leaving out columns that were
 * not set. How a value is formatted depends on a plan per column, built on first use from the
 * field types and the destination structure.
 */
#include "formats/json/UJsonWriter.h"

#include "common/src/base/UException.h"
#include "formats/json/UJsonOutputText.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UDataStructUtil.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UStringUtil.h"
#include "framework/core/USystemUtil.h"
#include "framework/dates/UDateFormatParser.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UTableStruct.h"
#include "framework/model/UConvertTypeOptions.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kNotADate = QStringLiteral("Not A Date");

// Whether the value may name an offset from UTC ("Z", "UTC", "GMT", "+hh",
// "-hh" after the clock): only such values are tried as zoned times.
bool MayNameZone(const QString& value) {
    for (const QChar c : value)
        if (c == QLatin1Char('Z') || c == QLatin1Char('z') || c == QLatin1Char('+'))
            return true;
    // A hyphen counts only after the clock, because dates hold hyphens too: "2024-01-05 10:00-05"
    // passes, "2024-01-05 10:00" does not.
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    return (colon >= 0 && value.lastIndexOf(QLatin1Char('-')) > colon) ||
           value.contains(QLatin1String("UTC"), Qt::CaseInsensitive) ||
           value.contains(QLatin1String("GMT"), Qt::CaseInsensitive);
}

bool IsRealFieldType(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd || type == ftExtended ||
           type == ftSingle;
}
}  // namespace

void TJsonWriter::ReadSourceSample(const QList<QStringList>& sampleRows) {
    // The plans are derived from the destination structure, so those made before the sample are
    // dropped and the next use looks everything up again.
    FPlans.clear();
    TTableStruct* dest = DestTableStruct();
    if (!dest)
        return;
    // One column name that the structure cannot find again by its index lookup is enough to leave
    // the sample unread.
    for (const QString& name : dest->GetColumnNames())
        if (dest->IndexOfColumn(name) < 0)
            return;
    dest->ReadSourceSampleForToFile(sampleRows);
}

void TJsonWriter::DetectNoEscaping() {
    const TConvertTypeOptions* type = CurrentConvertTypeOptions();
    const QString source = type ? type->SourceType.toLower() : QString();
    FNoEscaping = source.contains(QLatin1String("mongo")) || source.contains(QLatin1String("json"));
    // Strings are escaped all the same: the JSON reader hands over their text
    // unescaped, so writing it as it is would not be JSON.
    if (FNoEscaping)
        TLog::Global()->Debug(QStringLiteral("JsonWriter.DetectNoEscaping: the source is JSON (") + type->SourceType +
                              QStringLiteral("); its strings are escaped again"));
}

QStringList TJsonWriter::UniqueMemberNames(const QStringList& names) { return UniqueNames(names, Qt::CaseSensitive); }

void TJsonWriter::NameMembers() {
    FMemberNames = UniqueMemberNames(FColumnNames);
    for (qsizetype i = 0; i < FColumnNames.size(); ++i)
        if (FMemberNames[i] != FColumnNames[i])
            // The run's own log, where the user reads what the run did.
            TLog::GetLogger(QStringLiteral("cmdline"))
                ->Info(QStringLiteral("The ") + ColumnText(int(i), FColumnNames[i]) +
                       QStringLiteral(" is written as the member \"") + FMemberNames[i] +
                       QStringLiteral("\": an earlier column has its name."));
}

void TJsonWriter::BeforeWork() {
    // Plans hold what the column names and field types said when they were made; dropping them
    // keeps an earlier run from deciding this one's formatting.
    FPlans.clear();
    DetectNoEscaping();
    FColumnCount = int(FColumnNames.size());
    // Has to come before the first SetValue, which takes its member name from this list by column
    // index.
    NameMembers();
    // A null character means that no separator was set, so one given through SetDecimalSeparator
    // wins over the system's. The point is the last resort.
    if (FDecimalSeparator.isNull()) {
        const QString separator = SystemDecimalSeparator();
        FDecimalSeparator = separator.isEmpty() ? QLatin1Char('.') : separator.at(0);
    }
    // The remaining names, "JSON Lines" and "MongoDB Export Format" among them, share the Lines
    // layout.
    if (FJsonFormat == QLatin1String("Array With Name"))
        FLayout = TLayout::ArrayWithName;
    else if (FJsonFormat == QLatin1String("Array Without Name"))
        FLayout = TLayout::ArrayWithoutName;
    else if (FJsonFormat == QLatin1String("One By One"))
        FLayout = TLayout::OneByOne;
    else
        FLayout = TLayout::Lines;
    // Write puts a comma before a record when this count is above zero, so a count left from an
    // earlier run would start the array with a comma.
    FRecordCount = 0;

    // Every character outside the ASCII range stands in a string, where a
    // character the encoding cannot hold is written as its escape.
    SetUnencodable(TUnencodable::JsonEscape);
    OpenFile();
    // A name that was set comes first, then the table name, then the file's base name. Only the
    // layout with a name writes it.
    if (FArrayName.isEmpty())
        FArrayName = FTableName.isEmpty() ? ExtractFileBaseName(FExpandedFileName) : FTableName;
    if (FLayout == TLayout::ArrayWithName)
        WriteText(QStringLiteral("{") + kCrLf + QStringLiteral("\t\"") + JsonOutput::Escaped(FArrayName) +
                  QStringLiteral("\":") + kCrLf + QStringLiteral("\t[") + kCrLf);
    else if (FLayout == TLayout::ArrayWithoutName)
        WriteText(QStringLiteral("[") + kCrLf);
}

void TJsonWriter::BeginRow() {
    // A null string marks a column without a value. Resizing keeps the strings of the row before,
    // so they are cleared one by one, or a column not set in this row would repeat its old value.
    FMembers.resize(FColumnCount);
    for (QString& member : FMembers)
        member = QString();
}

void TJsonWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0 || columnIndex >= FColumnCount)
        throw Exception(QStringLiteral("TJsonWriter.SetValue: no ") + ColumnText(columnIndex));
    // The member is stored ready to write: the value "7" of a numeric column "id" becomes "id":7,
    // with the name in quotes. Setting the same column twice keeps the later value.
    QString member = QStringLiteral("\"");
    JsonOutput::AppendEscaped(member, FMemberNames[columnIndex]);
    member += QStringLiteral("\":");
    member += FormatJsonValue(columnIndex, value);
    FMembers[columnIndex] = member;
}

void TJsonWriter::Write() {
    // Members are joined here, so a record never has a missing or an extra
    // comma whatever columns were set.
    QString indent;
    QString open, close;
    switch (FLayout) {
    case TLayout::ArrayWithName:
        indent = QStringLiteral("\t\t\t");
        open = QStringLiteral("\t\t{");
        close = QStringLiteral("\t\t}");
        break;
    case TLayout::ArrayWithoutName:
        indent = QStringLiteral("\t\t");
        open = QStringLiteral("\t{");
        close = QStringLiteral("\t}");
        break;
    case TLayout::OneByOne:
        indent = QStringLiteral("\t");
        open = QStringLiteral("{");
        close = QStringLiteral("}");
        break;
    case TLayout::Lines:
        open = QStringLiteral("{");
        close = QStringLiteral("}");
        break;
    }
    const bool lines = FLayout == TLayout::Lines;
    // Emptied rather than replaced, so that the buffer can serve the next record.
    FLine.resize(0);
    // Records of the array layouts are separated before the next one, so the
    // last record needs no separator taken back.
    if (!lines && FRecordCount > 0)
        FLine += QStringLiteral(",") + kCrLf;
    FLine += open;
    if (!lines)
        FLine += kCrLf;
    // Tells whether a member has been written, not which column is first: when column 0 is not
    // set, column 1 still goes out without a leading comma.
    bool first = true;
    for (const QString& member : std::as_const(FMembers)) {
        if (member.isNull())
            continue;
        if (!first)
            FLine += lines ? QStringLiteral(",") : QStringLiteral(",") + kCrLf;
        first = false;
        FLine += indent;
        FLine += member;
    }
    // Ends the line of the last member. Without members the opening brace has already ended its
    // own line.
    if (!lines && !first)
        FLine += kCrLf;
    FLine += close;
    // In the Lines layout a record ends its own line. The others leave it open, because either a
    // comma or the closing text has to follow.
    if (lines)
        FLine += kCrLf;
    WriteText(FLine);
    ++FRecordCount;
}

void TJsonWriter::AfterWork() {
    // The last record has no line end except in the Lines layout, so the closing texts begin with
    // one. They have to be written before the base class finishes its work.
    if (IsFileOpen()) {
        switch (FLayout) {
        case TLayout::ArrayWithName: WriteText(kCrLf + QStringLiteral("\t]") + kCrLf + QStringLiteral("}")); break;
        case TLayout::ArrayWithoutName: WriteText(kCrLf + QStringLiteral("]")); break;
        case TLayout::OneByOne: WriteText(kCrLf); break;
        case TLayout::Lines: break;
        }
    }
    TFlatFileWriter::AfterWork();
}

TJsonWriter::TColumnPlan TJsonWriter::MakePlan(int columnIndex) const {
    // Formats and types are looked up under the source column's name, with the destination name
    // standing in when there are fewer source names.
    TColumnPlan plan;
    plan.SourceName =
        columnIndex < FSourceColumnNames.size() ? FSourceColumnNames[columnIndex] : FColumnNames.value(columnIndex);
    TTableStruct* dest = DestTableStruct();
    // Without a date parser the date format stays empty. UtcDateText relies on that, since it uses
    // the parser without a check.
    if (dest && dest->GetDateParser()) {
        const QString format = dest->GetDateFormat(plan.SourceName);
        if (format != kNotADate)
            plan.DateFormat = format;
    }
    // Known field types take precedence over what the structure says of numbers. Without them Real
    // and Boolean stay false, so no decimal separator is replaced and "true" goes out as a string.
    if (!FFieldTypes.isEmpty()) {
        const auto it = FFieldTypes.constFind(plan.SourceName);
        plan.MissingType = it == FFieldTypes.constEnd();
        const TFieldType type = plan.MissingType ? ftUnknown : it.value();
        plan.Real = IsRealFieldType(type);
        plan.Numeric = IsNumericFieldType(type);
        plan.Boolean = type == ftBoolean;
    } else if (dest) {
        plan.Numeric = dest->IsNumberColumn(plan.SourceName);
    }
    return plan;
}

const TJsonWriter::TColumnPlan& TJsonWriter::Plan(int columnIndex) const {
    // The first call fills the plans of all columns, which changes the object although the method
    // is const.
    if (FPlans.empty())
        for (int i = 0; i < FColumnNames.size(); ++i)
            FPlans.push_back(MakePlan(i));
    if (columnIndex >= 0 && size_t(columnIndex) < FPlans.size())
        return FPlans[columnIndex];
    // An index beyond the plans gets one that is not kept; the reference holds only until the next
    // such call on the same thread.
    static thread_local TColumnPlan extra;
    extra = MakePlan(columnIndex);
    return extra;
}

QString TJsonWriter::FormatJsonValue(int columnIndex, const QString& value) const {
    const TColumnPlan& plan = Plan(columnIndex);
    // Dates are handled before the check for a missing type, so a date column needs no field type.
    // An empty date is null, not an empty string.
    if (!plan.DateFormat.isEmpty()) {
        if (value.isEmpty())
            return QStringLiteral("null");
        const QString instant = UtcDateText(plan, value);
        // A date that does not match keeps its text.
        return QLatin1Char('"') + (instant.isEmpty() ? JsonOutput::Escaped(value) : instant) + QLatin1Char('"');
    }
    if (plan.MissingType)
        throw Exception(QStringLiteral("TJsonWriter.SetValue: no field type for column \"") + plan.SourceName +
                        QStringLiteral("\""));
    QString text = value;
    // With a comma as separator "3,14" becomes "3.14", which can then pass as a JSON number.
    if (plan.Real && FDecimalSeparator != QLatin1Char('.')) {
        const qsizetype at = text.indexOf(FDecimalSeparator);
        if (at >= 0)
            text[at] = QLatin1Char('.');
    }
    return QuoteIfNeeded(plan, text);
}

QString TJsonWriter::UtcDateText(const TColumnPlan& plan, const QString& value) const {
    TDateFormatParser* parser = DestTableStruct()->GetDateParser();
    std::optional<TZonedTime> zoned;
    if (MayNameZone(value)) {
        // A value that seems to name a zone and makes the parser throw ends in an exception naming
        // the column. One that merely fails the plain format below returns empty, and the caller
        // keeps its text.
        try {
            zoned = parser->ParseZoned(value);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" is no date: %3")
                                .arg(value, plan.SourceName, e.Message()));
        }
    }
    QDate date;
    QTime time;
    QString fraction;
    if (zoned) {
        // The date is taken from the UTC moment as well as the time, because the shift can cross
        // midnight: 23:30 at -02:00 on 5 January is 01:30 on 6 January.
        const TZonedTime utc = zoned->ToUtc();
        date = utc.Date;
        time = utc.Time;
        fraction = utc.Fraction;
    } else if (const auto moment = parser->ParseDateTime(value, plan.DateFormat, &fraction)) {
        date = moment->date();
        time = moment->time();
        // When the parser reports no fraction the milliseconds stand in, padded to three digits: 7
        // gives "007".
        if (fraction.isEmpty())
            fraction = QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    } else {
        return QString();
    }
    // Milliseconds at least; finer digits as the value wrote them.
    while (fraction.size() < 3)
        fraction += QLatin1Char('0');
    // A fraction "5" has become "500" by now, while "123456" keeps its six digits. The padding
    // with zeros keeps the other parts at fixed width, so March is "03".
    return QStringLiteral("%1-%2-%3T%4.%5Z")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.toString(QStringLiteral("HH:mm:ss")), fraction);
}

QString TJsonWriter::QuoteIfNeeded(const TColumnPlan& plan, const QString& text) const {
    if (NeedsQuotes(plan, text))
        return QLatin1Char('"') + JsonOutput::Escaped(text) + QLatin1Char('"');
    // The bare text is trimmed because NeedsQuotes judged it trimmed: " 12 " goes out as 12. A
    // quoted text keeps its outer blanks.
    return text.isEmpty() ? QStringLiteral("null") : text.trimmed();
}

// A value goes out bare only when it is valid JSON of the kind its column
// allows; anything else is a quoted string.
bool TJsonWriter::NeedsQuotes(const TColumnPlan& plan, const QString& text) const {
    const QString trimmed = text.trimmed();
    // Stands before the test of the column's kind, so a valid object or array goes out bare even
    // in a text column. "[draft]" has the right ends but is no JSON, so it is quoted.
    if (IsJsonObjectText(trimmed) || IsJsonArrayText(trimmed))
        return !JsonOutput::IsValueText(trimmed);
    // Text columns are quoted even when the value looks like a number, which keeps the zeros of
    // "007". An empty text is written as "" there, not as null.
    if (!plan.Numeric && !plan.Boolean)
        return true;
    if (text.isEmpty())
        return false;  // null
    // Applies to Boolean columns too, so a 1 stays a bare 1.
    if (JsonOutput::IsNumberText(trimmed))
        return false;
    // JSON knows these two words in lower case only; "True" becomes a string.
    if (plan.Boolean && (trimmed == QLatin1String("true") || trimmed == QLatin1String("false")))
        return false;
    return true;
}
