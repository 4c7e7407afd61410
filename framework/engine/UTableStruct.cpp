/*
 * Keeps the column settings of one side of a conversion and derives types, date formats and number
 * columns from sample rows. The column names have to be set before a sample is read, because
 * sample columns are matched to them by position. Each column is first judged alone with the help
 * of the current date parser; ByName then settles columns whose names differ at most in case. Only
 * after that are the results stored under the names.
 */
#include "framework/engine/UTableStruct.h"

#include <QHash>
#include <vector>

#include "common/src/base/UException.h"
#include "framework/dates/UColumnTests.h"
#include "framework/dates/UDBConvertObjectFactory.h"
#include "framework/dates/UFileDateFormatMatcher.h"

namespace {

QString ColumnCountError(int n, const QString& step, const QString& name, int index) {
    // This form of arg fills all places in one pass, so a "%1" inside a column name is not
    // expanded.
    return QStringLiteral(
               "Column Count should not > %1\r\n TTableStruct.%2, FieldName: %3 FieldIndex: %4 >  Source Column Count: "
               "%1 - 1")
        .arg(QString::number(n), step, name, QString::number(index));
}

}  // namespace

TTableStruct::TTableStruct() : DateParser(TDateFormatParser::Create()) {}

TTableStruct::~TTableStruct() = default;

// DBType and its date parser are kept; only the settings and the column data go back to their
// defaults.
void TTableStruct::Clear() {
    Schema.clear();
    TableName.clear();
    UpdateKey.clear();
    LoadMode = QStringLiteral("Replace");
    DateFormats.Clear();
    NullIfs.Clear();
    NumberColumns.Clear();
    TextColumns.clear();
    FExtraList.Clear();
    FColumnTypes.Clear();
    FieldTypes.clear();
    ColumnNames.clear();
    FColumnIndex.clear();
}

void TTableStruct::SetDBType(const QString& name) {
    if (name == DBType)
        return;
    DBType = name;
    DateParser.reset();
    DateParser = name.isEmpty() ? TDateFormatParser::Create() : TDBConvertObjectFactory::CreateDateFormatParser(name);
}

int TTableStruct::IndexOfColumn(const QString& name) const {
    // An empty index means "not built yet", so whatever changes ColumnNames has to clear
    // FColumnIndex, or look-ups would give old positions.
    if (FColumnIndex.isEmpty() && !ColumnNames.isEmpty()) {
        FColumnIndex.reserve(ColumnNames.size());
        // Runs backwards so that the first of several equal names is inserted last and wins: for
        // "A", "b", "a" the key "a" gets 2 and is then overwritten with 0.
        for (int i = int(ColumnNames.size()) - 1; i >= 0; --i)
            FColumnIndex.insert(ColumnNames[i].toCaseFolded(), i);
    }
    return FColumnIndex.value(name.toCaseFolded(), -1);
}

// Types and formats are looked up by name, and names match without case: the
// columns of one name take what join makes of theirs, column by column.
namespace {
template <typename T, typename Join>
void ByName(const QStringList& names, std::vector<T>& each, Join join) {
    // The first pass joins the value of every later namesake into the slot of the first; the
    // second copies that slot to all of them. For "ID", "x", "id", slot 2 is joined into slot 0
    // and then receives the result. The join must therefore give the same result in whatever order
    // differing values come, as both callers' joins do.
    QHash<QString, int> first;
    for (int i = 0; i < names.size(); ++i) {
        const QString key = names[i].toCaseFolded();
        const auto it = first.constFind(key);
        if (it == first.constEnd())
            first.insert(key, i);
        else
            each[size_t(it.value())] = join(each[size_t(it.value())], each[size_t(i)]);
    }
    for (int i = 0; i < names.size(); ++i)
        each[size_t(i)] = each[size_t(first.value(names[i].toCaseFolded()))];
}
}  // namespace

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
    FieldTypes.clear();
    // Without sample rows every column stays a string.
    std::vector<TFieldType> types(size_t(ColumnNames.size()), ftString);
    if (!rows.isEmpty()) {
        // The width of the first row stands for the whole sample; a name beyond it raises.
        const int n = int(rows.first().size());
        const QChar decimal = DateParser->FormatSettings().DecimalSeparator;
        for (int i = 0; i < ColumnNames.size(); ++i) {
            if (i > n - 1)
                throw Exception(
                    ColumnCountError(n, QStringLiteral("ReadSourceSampleForFieldTypes"), ColumnNames[i], i));
            types[size_t(i)] = SampleFieldType(rows, i, decimal);
        }
    }
    // A name whose columns differ is a text, a memo when one of them is.
    ByName(ColumnNames, types, [](TFieldType a, TFieldType b) {
        return a == b ? a : a == ftMemo || b == ftMemo ? ftMemo : ftString;
    });
    // The keys keep their exact spelling, unlike the date formats, so "ID" and "id" each get an
    // entry, with the same type.
    for (int i = 0; i < ColumnNames.size(); ++i)
        FieldTypes.insert(ColumnNames[i], types[size_t(i)]);
}

// The first test that holds decides: long text, then date, then integer, then float, and string
// when none does. A date format whose database form contains "ff" makes a time stamp.
TFieldType TTableStruct::SampleFieldType(const TSampleRows& rows, int i, QChar decimal) const {
    if (HasLongValue(rows, i))
        return ftMemo;
    const QString format = DateParser->DetectColumnFormat(rows, i);
    if (TFileDateFormatMatcher::IsAcceptedDateFormat(format))
        return DateParser->ToDBFormat(format).contains(QLatin1String("ff")) ? ftTimeStamp : ftDateTime;
    if (IsIntegerColumn(rows, i))
        return ftInteger;
    TLocaleFormatSettings settings;
    settings.DecimalSeparator = decimal;
    return IsFloatColumn(rows, i, settings) ? ftFloat : ftString;
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
    if (rows.isEmpty())
        return;
    // A date format given for a column (also "Not A Date") stays; the sample
    // fills in a column that has none, as the window's field map does.
    TNameValueList given;
    // Copied before DateFormats is cleared below; a name with an empty format counts as having
    // none.
    for (const QString& name : DateFormats.Names())
        if (!DateFormats.Value(name).isEmpty())
            given.Set(name, DateFormats.Value(name));
    DateFormats.Clear();
    NumberColumns.Clear();
    const int n = int(rows.first().size());
    // Per column: its date format, "#" for a number, else empty.
    std::vector<QString> kinds(size_t(ColumnNames.size()));
    for (int c = 0; c < ColumnNames.size(); ++c) {
        if (c > n - 1)
            throw Exception(ColumnCountError(n, QStringLiteral("ReadSourceSampleForToFile"), ColumnNames[c], c));
        // A column with a given format skips the date detection but is still tested for numbers.
        if (!given.Contains(ColumnNames[c]))
            kinds[size_t(c)] = TFileDateFormatMatcher::ColumnFormat(DateParser.get(), rows, c);
        if (kinds[size_t(c)].isEmpty() && ::IsNumberColumn(rows, c))
            kinds[size_t(c)] = QStringLiteral("#");
    }
    // Namesakes that disagree, such as a date and a number, get the empty kind and so enter
    // neither list through the sample. Once empty, the joined kind stays empty whatever follows.
    ByName(ColumnNames, kinds, [](const QString& a, const QString& b) { return a == b ? a : QString(); });
    for (int c = 0; c < ColumnNames.size(); ++c) {
        const QString& kind = kinds[size_t(c)];
        if (given.Contains(ColumnNames[c]))
            DateFormats.Set(ColumnNames[c], given.Value(ColumnNames[c]));
        if (kind == QLatin1String("#"))
            NumberColumns.Set(ColumnNames[c], QString());
        else if (!kind.isEmpty())
            DateFormats.Set(ColumnNames[c], kind);
    }
}

QStringList TTableStruct::DateFormatsText() const {
    QStringList lines;
    for (const QString& name : DateFormats.Names())
        lines << name + QLatin1Char('=') + DateFormats.Value(name);
    return lines;
}

void TTableStruct::SetDateFormatsText(const QStringList& lines) {
    DateFormats.Clear();
    for (const QString& line : lines) {
        // "a=b=yyyy" gives the column "a=b" and the format "yyyy"; a line without "=" is skipped.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq >= 0)
            DateFormats.Set(line.left(eq), line.mid(eq + 1));
    }
}

QStringList TTableStruct::NullIfsText() const {
    QStringList lines;
    for (const QString& name : NullIfs.Names())
        lines << name + QLatin1Char('=') + NullIfs.Value(name);
    return lines;
}

void TTableStruct::SetNullIfsText(const QStringList& lines) {
    NullIfs.Clear();
    for (const QString& line : lines) {
        // "a=b=c" gives the column "a" and the null text "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            NullIfs.Set(line.left(eq), line.mid(eq + 1));
    }
}
