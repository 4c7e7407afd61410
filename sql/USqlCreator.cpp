/*
 * Turns text values into the SQL of insert, update or upsert statements for one destination table,
 * in the dialect of a database helper. SetTableStruct chooses the helper, the source field types
 * and the sample tell which columns are numbers or codes, and Prepare then fixes one TColumn per
 * column and a template with a slot for each value. After that SetValue fills a statement's slots
 * through ValueExpr, while AppendValueUtf8 is a shortcut for simple values that declines the rest.
 * Detected number formats stay in the columns from value to value until the next Prepare.
 */
#include "sql/USqlCreator.h"

#include <cstring>

#include "common/src/base/UException.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UDataStructUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URunLog.h"
#include "framework/engine/UTableStruct.h"
#include "sql/UDBObjectFactory.h"

namespace {

// Serves both as the SQL keyword and as the marker for a missing value: ValueExpr compares
// finished literals with it, so the converters must return exactly this text for null.
const QString kNull = QStringLiteral("null");
const QString kCrLf = QStringLiteral("\r\n");

// A parameter name of letters, digits and "_" only.
QString ParamNameOf(const QString& column) {
    QString name = ColumnToParamName(column);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        // Each other character becomes one underscore, letters outside ASCII included. Different
        // columns can therefore end up with the same name, which Prepare resolves by numbering.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            c = QLatin1Char('_');
    }
    return name;
}

bool ContainsNoCase(const QStringList& list, const QString& name) {
    for (const QString& s : list)
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The match is exact, so the caller must pass trimmed lower-case text. The listed dates count as
// missing values only alone or at midnight: "1900-01-01 00:00:00" is null, "1900-01-01 08:00:00"
// is a date.
bool IsNullDateText(const QString& t) {
    static const QStringList kNullDates = {QString(),
                                           QStringLiteral("-"),
                                           QStringLiteral("--"),
                                           QStringLiteral("null"),
                                           QStringLiteral("n/a"),
                                           QStringLiteral("1899-12-31"),
                                           QStringLiteral("1899-12-31 00:00:00"),
                                           QStringLiteral("1900-01-01"),
                                           QStringLiteral("1900-01-01 00:00:00"),
                                           QStringLiteral("0000-00-00 00:00:00.0"),
                                           QStringLiteral("00-00-0000"),
                                           QStringLiteral("0/0/0 0:0:0.0")};
    return kNullDates.contains(t);
}

// The mask of a column whose values a string-to-date function would read
// otherwise than the program, or the dialect's rewrite would cut: one with a
// two-digit year or more than six fraction digits. It is "yyyy-mm-dd",
// "hh24:mi:ss" or both, with the fraction's digits up to the given number
// (all of them when below 0); empty for any other mask (and for none).
QString IsoMaskOf(const QString& mask, int digits) {
    const QString m = mask.toLower();
    qsizetype run = 0, longest = 0;
    for (const QChar ch : m) {
        // Counts the longest unbroken run of "f", the fraction digits. For example, "dd.mm.yy
        // hh24:mi:ss.fff" with 6 digits allowed gives "yyyy-mm-dd hh24:mi:ss.fff", and nine "f"
        // after a four-digit year are cut to six.
        run = ch == QLatin1Char('f') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // The four-digit years are taken out first because "yyyy" itself contains "yy"; what is left
    // over is a two-digit year.
    const bool shortYear = QString(m).remove(QLatin1String("yyyy")).contains(QLatin1String("yy"));
    if (m.isEmpty() || (!shortYear && longest <= 6))
        return QString();
    const bool hasDate = m.contains(QLatin1String("yy")) || m.contains(QLatin1String("dd")) ||
                         m.contains(QLatin1String("mon")) || m.contains(QLatin1String("mm"));
    const bool hasTime = m.contains(QLatin1String("hh")) || m.contains(QLatin1String("mi"));
    QStringList parts;
    if (hasDate)
        parts << QStringLiteral("yyyy-mm-dd");
    if (hasTime)
        parts << QStringLiteral("hh24:mi:ss") +
                     (longest > 0
                          ? QLatin1Char('.') +
                                QString(digits < 0 ? longest : std::min<qsizetype>(longest, digits), QLatin1Char('f'))
                          : QString());
    return parts.join(QLatin1Char(' '));
}

QString LineBreaksAsBlanks(QString v) {
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

}  // namespace

namespace {
char16_t UnitOf(QChar c) { return c.unicode(); }
// The cast through uchar matters where char is signed: a UTF-8 byte from 0x80 up would otherwise
// be sign-extended to a value above 0xFF. With the two overloads the templates below read QString
// and byte views alike.
char16_t UnitOf(char c) { return char16_t(uchar(c)); }

// Accepts an optional sign, digits with an optional point and an optional exponent, and nothing
// else, blanks included. "-1.5e3", ".5" and "5." pass; "", "+", ".", "1e", " 1" and "1,5" do not.
// The point is the only decimal separator, whatever the locale.
template <typename Text>
bool IsSqlNumberOf(const Text& text) {
    auto digit = [&text](qsizetype i) {
        const char16_t u = UnitOf(text[i]);
        return u >= '0' && u <= '9';
    };
    auto is = [&text](qsizetype i, char c) { return UnitOf(text[i]) == char16_t(c); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (is(i, '+') || is(i, '-')))
        ++i;
    qsizetype intDigits = 0, fracDigits = 0;
    while (i < n && digit(i))
        ++i, ++intDigits;
    if (i < n && is(i, '.')) {
        ++i;
        while (i < n && digit(i))
            ++i, ++fracDigits;
    }
    if (intDigits == 0 && fracDigits == 0)
        return false;
    if (i < n && (is(i, 'e') || is(i, 'E'))) {
        ++i;
        if (i < n && (is(i, '+') || is(i, '-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && digit(i))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// True when, after blanks and a sign, a zero is followed by another digit: "007", "-01" and " 02"
// qualify, "0" and "0.5" do not. The rest of the text is not looked at, so "007abc" qualifies too.
template <typename Text>
bool HasLeadingZeroOf(const Text& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && UnitOf(text[i]) == u' ')
        ++i;
    if (i < n && (UnitOf(text[i]) == u'+' || UnitOf(text[i]) == u'-'))
        ++i;
    return i + 1 < n && UnitOf(text[i]) == u'0' && UnitOf(text[i + 1]) >= u'0' && UnitOf(text[i + 1]) <= u'9';
}
}  // namespace

namespace {
// Whether some value of a sample column is a code with a leading zero.
bool SampleHasLeadingZero(const TSampleRows& rows, int column) {
    // A row shorter than the column index yields an empty text here, which has no leading zero.
    for (const QStringList& row : rows)
        if (HasLeadingZero(row.value(column)))
            return true;
    return false;
}
}  // namespace

bool HasLeadingZero(const QString& text) { return HasLeadingZeroOf(text); }

bool HasLeadingZero(QByteArrayView text) { return HasLeadingZeroOf(text); }

bool IsSqlNumber(const QString& text) { return IsSqlNumberOf(text); }

bool IsSqlNumber(QByteArrayView text) { return IsSqlNumberOf(text); }

TSqlCreator::TSqlCreator() : FNumberParser(std::make_unique<TNumberFormatParser>()) {}

TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
    FTableStruct = tableStruct;
    // The old helper goes first, so after a null structure or a missing database type there is
    // none, and Prepare and GetDeleteSql refuse to run.
    FDBHelper.reset();
    if (!tableStruct)
        return;
    if (tableStruct->GetDBType().trimmed().isEmpty())
        throw Exception(QStringLiteral("The SQL destination has no database type (DestDBType)"));
    FDBHelper = TDBObjectFactory::CreateDBHelper(tableStruct->GetDBType());
}

// Replaces the list of an earlier call. When it is not empty, Prepare uses it instead of the table
// structure's own number columns; the two are not merged.
void TSqlCreator::InitBySourceFieldTypes(const QHash<QString, TFieldType>& fieldTypes) {
    FSourceNumericColumns.clear();
    for (auto it = fieldTypes.constBegin(); it != fieldTypes.constEnd(); ++it)
        if (!it.key().isEmpty() && IsNumericFieldType(it.value()))
            FSourceNumericColumns << it.key();
}

void TSqlCreator::ReadSourceSample(const TSampleRows& rows) {
    if (!FTableStruct)
        return;
    FTableStruct->ReadSourceSampleForToFile(rows);
    FDateColumns = FTableStruct->DateColumnNames();
    // A column of codes with leading zeros ("007", "02134") is text, whatever
    // the source says of its type: every value of it is a string literal.
    FCodeColumns.clear();
    const QStringList columns = FTableStruct->GetColumnNames();
    // Sample columns are matched to destination columns by position, so both must be in the same
    // order.
    for (int i = 0; i < columns.size(); ++i)
        if (SampleHasLeadingZero(rows, i))
            FCodeColumns << columns[i];
    // The names are copied before the clear, then all but the code columns are added back, because
    // the list is cleared as a whole.
    const QStringList numeric = FTableStruct->NumberColumnNames();
    FTableStruct->ClearNumberColumns();
    for (const QString& name : numeric)
        if (!ContainsNoCase(FCodeColumns, name))
            FTableStruct->AddNumberColumn(name);
}

void TSqlCreator::CheckTableName(const QString& tableName) {
    if (tableName.trimmed().isEmpty())
        throw Exception(QStringLiteral("The SQL destination has no table name (DestTable)"));
}

// Must run after the table structure, its columns or the load mode change and before values are
// written. It builds every column anew, so the detected number formats and the marks of warnings
// already logged start over. The key is found once the columns stand, and the template comes after
// both because it needs the SQL names and the key's slots.
void TSqlCreator::Prepare() {
    if (!FTableStruct || !FDBHelper)
        throw Exception(QStringLiteral("TSqlCreator: no table structure"));
    TDateFormatParser* parser = FTableStruct->GetDateParser();
    parser->ClearLocaleCaches();

    CheckTableName(FTableStruct->TableName);
    const QStringList columns = FTableStruct->GetColumnNames();
    if (columns.isEmpty())
        throw Exception(QStringLiteral("The SQL destination has no columns"));
    FParamNames.clear();
    for (const QString& column : columns) {
        QString name = ParamNameOf(column);
        // Repeats until the name is free ignoring case, so columns that differ only in case or in
        // replaced characters still get parameters of their own.
        while (ContainsNoCase(FParamNames, name))
            name = NextNumberedName(name, 30, 4);
        FParamNames << name;
    }

    // With field types the type decides a column's kind; without them the date formats and the
    // list of number columns do.
    const bool typed = FTableStruct->FieldTypeCount() > 0;
    const QStringList& numeric =
        FSourceNumericColumns.isEmpty() ? FTableStruct->NumberColumnNames() : FSourceNumericColumns;
    FColumns.assign(size_t(columns.size()), TColumn());
    // Whether "Id" and "ID" clash depends on the database: they both stay where quoted names keep
    // their case, and otherwise the later one is renamed.
    const QStringList sqlNames =
        UniqueNames(columns, FDBHelper->QuotedNamesKeepCase() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    for (int i = 0; i < columns.size(); ++i) {
        TColumn& c = FColumns[size_t(i)];
        c.Name = columns[i];
        c.SqlName = sqlNames[i];
        if (c.SqlName != c.Name)
            LogRenamedColumn(i, c);
        c.DateFormat = FTableStruct->GetDateFormat(c.Name);
        const bool hasDateFormat = FTableStruct->IsDateColumn(c.Name) && !c.DateFormat.isEmpty() &&
                                   c.DateFormat.compare(QLatin1String("Not A Date"), Qt::CaseInsensitive) != 0;
        c.HasNullIf = FTableStruct->HasNullIf(c.Name);
        c.NullIf = FTableStruct->GetNullIf(c.Name);
        // The code columns are tested again here because the source's numeric columns and the
        // field types may still call them numbers. A column that is text by this test does not
        // become a number in either branch below.
        const bool text = FTableStruct->IsTextColumn(c.Name) || ContainsNoCase(FCodeColumns, c.Name);
        if (!typed) {
            if (hasDateFormat)
                c.Kind = ckDate;
            else if (ContainsNoCase(numeric, c.Name) && !text)
                c.Kind = ckNumber;
        } else {
            c.FieldType = FTableStruct->GetFieldType(c.Name);
            if (IsDateTimeFieldType(c.FieldType))
                c.Kind = ckDate;
            else if (c.FieldType == ftBoolean)
                c.Kind = ckBoolean;
            else if (IsNumericFieldType(c.FieldType) && !text)
                c.Kind = ckNumber;
            else if (IsBlobFieldType(c.FieldType))
                c.Kind = ckLob;
        }
        // The order counts: the parameter expression is the fallback, and BuildDateExpr replaces
        // its prefix and suffix only when the dialect and the format give a date expression.
        BuildParamExpr(c, FParamNames[i]);
        if (c.Kind == ckDate)
            BuildDateExpr(c, FParamNames[i]);
    }
    FKeyIndex = KeyColumn();
    // One slot usually serves both as the key's value and in the comparison. If the dialect
    // compares keys as text, a numeric key needs a second form, so it gets an extra slot after the
    // columns: with three columns, slot 3.
    FKeyCompareSlot = FKeyIndex;
    if (FKeyIndex >= 0 && FColumns[size_t(FKeyIndex)].Kind == ckNumber && FDBHelper->KeyComparedAsText())
        FKeyCompareSlot = int(FColumns.size());
    if (FKeyIndex >= 0 && FTableStruct->LoadMode.compare(QLatin1String("upsert"), Qt::CaseInsensitive) == 0)
        for (TColumn& c : FColumns) {
            // Indexed by the column's kind, so the order must follow the values of that
            // enumeration. It supplies a field type for columns that have none.
            static const TFieldType kKinds[] = {ftString, ftDateTime, ftFloat, ftBoolean, ftMemo};
            c.Null = FDBHelper->UpsertNull(FTableStruct->ColumnTypes().Value(c.Name),
                                           c.FieldType != ftUnknown ? c.FieldType : kKinds[c.Kind]);
        }
    FTemplate = TSqlTemplate::Parse(MarkedTemplate());

    // How the dialect writes texts without escaped characters, for AppendValueUtf8.
    const QString e = QString(QChar(0xE9));
    // Probes the helper with samples instead of asking which database it is. Only if apostrophes
    // are doubled and tab and LF stay as they are may AppendValueUtf8 build text literals itself.
    FPlainLiterals = FDBHelper->StringLiteral(QStringLiteral("a")) == QLatin1String("'a'") &&
                     FDBHelper->StringLiteral(QStringLiteral("a'b")) == QLatin1String("'a''b'") &&
                     FDBHelper->StringLiteral(QString()) == QLatin1String("''") &&
                     FDBHelper->StringLiteral(QStringLiteral("a\tb\nc")) == QLatin1String("'a\tb\nc'");
    // Finds out the same way whether a text with a character outside ASCII opens with ' or N'. It
    // stays empty when neither fits, and AppendValueUtf8 then declines such texts.
    FNonAsciiOpen.clear();
    for (const QString& open : {QStringLiteral("'"), QStringLiteral("N'")})
        if (FDBHelper->StringLiteral(e) == open + e + QLatin1Char('\'') &&
            FDBHelper->StringLiteral(e + QLatin1Char('\'')) == open + e + QStringLiteral("'''"))
            FNonAsciiOpen = open.toLatin1();
}

// The update key's column in Update and Upsert mode, -1 in the others: the
// column of exactly the key's name, else the one column of its name ignoring
// case.
int TSqlCreator::KeyColumn() const {
    const QString mode = FTableStruct->LoadMode.toLower();
    const bool update = mode == QLatin1String("update");
    if (!update && mode != QLatin1String("upsert"))
        return -1;
    const QString& key = FTableStruct->UpdateKey;
    if (key.trimmed().isEmpty())
        throw Exception(update ? QStringLiteral("Update mode needs an update key (DestUpdateKey)")
                               : QStringLiteral("Upsert mode needs an update key (DestUpdateKey)"));
    // The exact match is tried over all columns first, so that with "Id" and "ID" the key "ID" is
    // clear. The key "id" would match both in the second pass and is refused.
    for (int i = 0; i < int(FColumns.size()); ++i)
        if (FColumns[size_t(i)].Name == key)
            return i;
    int found = -1;
    for (int i = 0; i < int(FColumns.size()); ++i) {
        const QString& name = FColumns[size_t(i)].Name;
        if (name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (found >= 0)
            throw Exception(QStringLiteral("The update key \"%1\" names no column exactly and more than one "
                                           "ignoring case (\"%2\", \"%3\")")
                                .arg(key, FColumns[size_t(found)].Name, name));
        found = i;
    }
    if (found < 0)
        throw Exception(QStringLiteral("The update key \"%1\" is not among the destination columns").arg(key));
    return found;
}

// A name the database would take for an earlier column's is numbered, and the
// run log says so.
void TSqlCreator::LogRenamedColumn(int index, const TColumn& c) {
    const QString message = QStringLiteral(
                                "The SQL destination writes column %1 \"%2\" as \"%3\": the database "
                                "would take its name for an earlier column's.")
                                .arg(index + 1)
                                .arg(c.Name, c.SqlName);
    LogToRun(llWarn, message);
}

// The column's parameter expression: the reference ":" + parameter name, put
// in the dialect's form for the column's database type when it has one.
void TSqlCreator::BuildParamExpr(TColumn& c, const QString& param) {
    c.Prefix.clear();
    c.Suffix.clear();
    const QString type = FTableStruct->ColumnTypes().Value(c.Name);
    if (type.isEmpty())
        return;
    // The helper wraps the reference, and the text on either side of it becomes prefix and suffix,
    // later put around each literal. An expression such as "cast(:p as date)" would give "cast("
    // and " as date)".
    const QString expr =
        c.Kind == ckLob ? FDBHelper->GetLobParamExpr(param, type) : FDBHelper->GetParamExpr(param, type);
    const QString reference = QLatin1Char(':') + param;
    const qsizetype at = expr.indexOf(reference);
    // Refused in Prepare, before any row is written: without the reference there is no place for
    // the value, and the template's mark characters must not occur in the expression.
    if (at < 0 || TSqlTemplate::HasMarkChar(expr))
        throw Exception(
            QStringLiteral("The database type \"%1\" of column \"%2\" can not be written").arg(type, c.Name));
    c.Prefix = expr.left(at);
    c.Suffix = expr.mid(at + reference.size());
}

// The date expression of a column; without a string-to-date function it is
// the parameter expression.
void TSqlCreator::BuildDateExpr(TColumn& c, const QString& param) {
    if (!FDBHelper->UseStringToDateFunction())
        return;
    const TFieldType type = c.FieldType == ftUnknown ? ftDateTime : c.FieldType;
    TDateFormatParser* parser = FTableStruct->GetDateParser();
    // The mask is kept in the column because the SQL function's format and the value's text must
    // agree: once it is set, DateExpr rewrites values with IsoValue to fit it.
    c.IsoMask = IsoMaskOf(parser->PlainMask(c.DateFormat), FDBHelper->FractionDigits());
    const QString form = parser->GetSqlDateFormat(c.IsoMask.isEmpty() ? c.DateFormat : c.IsoMask, type);
    if (TSqlTemplate::HasMarkChar(form))
        throw Exception(
            QStringLiteral("The date format of column \"%1\" holds a character that can not be written").arg(c.Name));
    // Without a usable format the prefix and suffix from BuildParamExpr stay in force.
    if (form.trimmed().isEmpty() || form.compare(QLatin1String("auto detect"), Qt::CaseInsensitive) == 0)
        return;
    const qsizetype name = form.indexOf(QLatin1String("ParamName"));
    // A format may be a whole expression with the word "ParamName" where the value belongs; the 9
    // is that word's length. It needs no string-to-date function around it.
    if (name >= 0) {
        c.Prefix = form.left(name);
        c.Suffix = form.mid(name + 9);
        return;
    }
    const QString function = FDBHelper->GetStringToDateFunction(type);
    if (function.isEmpty())
        return;
    const QString reference = QLatin1Char(':') + param;
    const QString expr = FDBHelper->StringToDateExpr(function, reference, form);
    const qsizetype at = expr.indexOf(reference);
    c.Prefix = expr.left(at);
    c.Suffix = expr.mid(at + reference.size());
}

// Builds the statement with a slot mark in place of each value. Update mode sets every column but
// the key and compares the key in the where clause, upsert leaves the text to the helper, and
// without a key it is a plain insert.
QString TSqlCreator::MarkedTemplate() const {
    const QString qn = FDBHelper->GetQualifiedName(FTableStruct->Schema, FTableStruct->TableName);
    QStringList names, marks;
    for (int i = 0; i < int(FColumns.size()); ++i) {
        names << FDBHelper->QuoteName(FColumns[size_t(i)].SqlName);
        marks << TSqlTemplate::SlotMark(i);
    }
    const QString& key = FTableStruct->UpdateKey;
    if (FKeyIndex >= 0 && FTableStruct->LoadMode.compare(QLatin1String("update"), Qt::CaseInsensitive) == 0) {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            if (i != FKeyIndex)
                sets << names[i] + QLatin1Char('=') + marks[i];
        if (sets.isEmpty())
            throw Exception(
                QStringLiteral("The update key \"%1\" is the only column: there is nothing to update").arg(key));
        return QStringLiteral("update ") + qn + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) + kCrLf +
               QStringLiteral("where ") + names[FKeyIndex] + QLatin1Char('=') +
               TSqlTemplate::SlotMark(FKeyCompareSlot) + QLatin1Char(' ');
    }
    if (FKeyIndex >= 0) {
        QStringList columns;
        for (const TColumn& c : FColumns)
            columns << c.SqlName;
        // The marks are then one longer than the columns; the last one is the key as text, for the
        // comparison only. The names passed on are the unquoted ones, unlike in the insert and the
        // update.
        if (FKeyCompareSlot != FKeyIndex)
            marks << TSqlTemplate::SlotMark(FKeyCompareSlot);
        return FDBHelper->GetUpsertSql(FTableStruct->Schema, FTableStruct->TableName,
                                       FColumns[size_t(FKeyIndex)].SqlName, columns, marks);
    }
    return QStringLiteral("insert into ") + qn + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
           QStringLiteral(") ") + kCrLf + QStringLiteral("  values (") + marks.join(QLatin1Char(',')) +
           QStringLiteral(") ");
}

// Shows the statement with parameter names in place of values. It runs Prepare itself, so what the
// columns learned from earlier values is lost.
QString TSqlCreator::GetStatementTemplate() {
    Prepare();
    QStringList exprs;
    for (size_t i = 0; i < FColumns.size(); ++i)
        exprs << FColumns[i].Prefix + QLatin1Char(':') + FParamNames[qsizetype(i)] + FColumns[i].Suffix;
    // The template's extra slot needs an expression too; here it is the key's own.
    if (FKeyCompareSlot != FKeyIndex)
        exprs << exprs.at(FKeyIndex);
    return FTemplate.Fill(exprs);
}

// Has no where clause, so the statement empties the whole table. It needs SetTableStruct but not
// Prepare.
QString TSqlCreator::GetDeleteSql() const {
    if (!FTableStruct || !FDBHelper)
        throw Exception(QStringLiteral("TSqlCreator: no table structure"));
    return QStringLiteral("delete from ") + FDBHelper->GetQualifiedName(FTableStruct->Schema, FTableStruct->TableName);
}

QString TSqlCreator::ValueExpr(int index, const QString& value) {
    if (index < 0 || size_t(index) >= FColumns.size())
        throw Exception(
            QStringLiteral("Column index %1 is beyond the %2 destination columns").arg(index).arg(FColumns.size()));
    TColumn& c = FColumns[size_t(index)];
    TDBHelper::CheckNoNul(value);
    // A value equal to the column's null text, ignoring case, is replaced by "null", which the
    // date, number and text branches turn into the SQL keyword.
    const QString v = c.HasNullIf && value.compare(c.NullIf, Qt::CaseInsensitive) == 0 ? kNull : value;
    QString literal;
    switch (c.Kind) {
    case ckDate: literal = DateExpr(c, v); break;
    case ckBoolean: literal = BooleanExpr(c, value); break;
    case ckNumber: literal = NumberExpr(c, v); break;
    // Only the exact lower-case text "null" becomes SQL null in a text column; "NULL" is written
    // as a string literal.
    default: literal = v == kNull ? kNull : FDBHelper->StringLiteral(v);
    }
    // Where the database takes an empty text for null, an empty key matches no row either and is
    // refused too.
    if (index == FKeyIndex && (literal == kNull || (FDBHelper->EmptyTextIsNull() && literal == QLatin1String("''"))))
        NullKey(c, value);
    if (literal == kNull) {
        // The dialect's own null for an upsert is complete and goes out without the prefix and
        // suffix; a plain null is wrapped in them below like other values, except in a date
        // column.
        if (c.Null != kNull)
            return c.Null;
    }
    // DateExpr has already added the prefix and suffix where they belong; its keywords and
    // instants must stay without them.
    return c.Kind == ckDate ? literal : c.Prefix + literal + c.Suffix;
}

// "where k=null" matches no row: an update would do nothing and an upsert
// would add a row at every run.
void TSqlCreator::NullKey(const TColumn& c, const QString& value) {
    throw Exception(QStringLiteral("The value \"%1\" of the update key column \"%2\" is null, which matches no row")
                        .arg(value, c.Name));
}

void TSqlCreator::SetValue(TSqlStatement& statement, int column, const QString& value) {
    QString expr = ValueExpr(column, value);
    // The comparison gets a number as text, 42 as '42', while the column's own slot keeps the
    // number. A key that is already a literal, such as '007', is used as it is. This must come
    // before the move below empties expr.
    if (column == FKeyIndex && FKeyCompareSlot != FKeyIndex)
        statement.SetExpr(FKeyCompareSlot, IsSqlNumber(expr) ? FDBHelper->StringLiteral(expr) : expr);
    statement.SetExpr(column, std::move(expr));
}

// Appends the literal ValueExpr would give, without converting the bytes to a QString. On false
// nothing has been appended and the value has to go through ValueExpr. As a const method it does
// not detect a number format.
bool TSqlCreator::AppendValueUtf8(int index, QByteArrayView value, QByteArray& out) const {
    if (index < 0 || size_t(index) >= FColumns.size())
        return false;
    const TColumn& c = FColumns[size_t(index)];
    // Each of these needs a step that only ValueExpr takes: the null text, the wrapping
    // expression, the key check or the dialect's typed null.
    if (c.HasNullIf || !c.Prefix.isEmpty() || !c.Suffix.isEmpty() || index == FKeyIndex || c.Null != kNull)
        return false;
    switch (c.Kind) {
    // The format is nfNormal only after ParseNumber has detected it, so a column's first number
    // takes the slow way.
    case ckNumber:
        // NumberExpr's common case.
        if (c.NumberFormat != nfNormal || !IsSqlNumber(value) || HasLeadingZero(value) ||
            FNumberParser->ImportDecimalSeparator == QLatin1Char(',') || !FDBHelper->KeepsNumber(value))
            return false;
        out.append(value);
        return true;
    case ckText:
    case ckLob: break;
    default: return false;
    }
    if (value == QByteArrayView("null")) {
        out.append("null", 4);
        return true;
    }
    if (!FPlainLiterals)
        return false;
    // NUL, CR, the other control characters but tab and LF, DEL and
    // backslashes take the dialect's own way.
    qsizetype quotes = 0;
    bool ascii = true;
    for (const char ch : value) {
        const uchar b = uchar(ch);
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7f || b == '\\')
            return false;
        quotes += b == '\'';
        ascii = ascii && b < 0x80;
    }
    if (!ascii && FNonAsciiOpen.isEmpty())
        return false;
    const QByteArrayView open = ascii ? QByteArrayView("'") : QByteArrayView(FNonAsciiOpen);
    const qsizetype start = out.size();
    // The exact size is reserved at once: the opening, the bytes, one more byte per apostrophe and
    // the closing quote. For "it's" that is 1 + 4 + 1 + 1 = 7 bytes, 'it''s'.
    out.resize(start + open.size() + value.size() + quotes + 1);
    char* d = out.data() + start;
    std::memcpy(d, open.data(), size_t(open.size()));
    d += open.size();
    if (quotes == 0) {
        // An empty view may hold a null pointer, which memcpy must not be given even for a length
        // of zero.
        if (!value.isEmpty())
            std::memcpy(d, value.data(), size_t(value.size()));
        d += value.size();
    } else {
        for (const char ch : value) {
            *d++ = ch;
            if (ch == '\'')
                *d++ = ch;
        }
    }
    *d = '\'';
    return true;
}

// The tests go from special to general: missing values, the current-date keyword, a time with a
// zone, and only then the column's own format. For the last, the dialect's literal is preferred,
// then the ISO form, then the value converted by the parser.
QString TSqlCreator::DateExpr(const TColumn& c, const QString& value) const {
    const QString v = LineBreaksAsBlanks(value);
    const QString t = v.toLower().trimmed();
    if (IsNullDateText(t))
        return kNull;
    const QString keyword = FDBHelper->GetCurrentDateKeyword();
    // The text compared is in lower case, and it is returned bare, since in quotes it would be a
    // string and not the keyword.
    if (!keyword.isEmpty() && t == keyword)
        return t;
    if (const std::optional<TZonedTime> zoned = ZonedValue(c, v))
        return InstantExpr(c, v, *zoned);
    // Converted first, escaped last: the rewrite never cuts into an escape.
    TDateFormatParser* parser = FTableStruct->GetDateParser();
    const QString mask = PlainValueMask(c, v);
    const QString literal = DateLiteral(c, v, mask);
    if (!literal.isEmpty())
        return c.Prefix + literal + c.Suffix;
    // The column's prefix and suffix were built for the ISO mask, so a value in its original form
    // would not fit them.
    if (!c.IsoMask.isEmpty())
        return c.Prefix + FDBHelper->StringLiteral(IsoValue(c, v, mask)) + c.Suffix;
    // A column of a zone's format rewrites a value without one by the format without it.
    const bool ownMask = mask.isEmpty() || mask == parser->MaskOfDBFormat(c.DateFormat);
    const QString converted = parser->ConvertValue(v, ownMask ? c.DateFormat : mask);
    return c.Prefix + FDBHelper->StringLiteral(converted) + c.Suffix;
}

// The dialect's own literal of the date the value names, read with the mask
// (or its own format without one); empty when the dialect has none or the
// value reads as no date and time.
QString TSqlCreator::DateLiteral(const TColumn& c, const QString& value, const QString& mask) const {
    TDateFormatParser* parser = FTableStruct->GetDateParser();
    // A sample date shows whether the dialect has date literals at all; if not, the value need not
    // be parsed here.
    if (FDBHelper->DateTimeLiteral(QDate(2000, 1, 1), QTime(0, 0), QString(), true, false).isEmpty())
        return QString();
    const QString given = mask.isEmpty() ? parser->ValueFormat(value) : mask;
    const QString format = given.toLower();
    const bool hasDate = format.contains(QLatin1String("yy")) || format.contains(QLatin1String("dd")) ||
                         format.contains(QLatin1String("mon"));
    const bool hasTime = format.contains(QLatin1String("hh")) || format.contains(QLatin1String("mi"));
    // A format with neither a date nor a time part, or an Excel one, gives no literal, and
    // DateExpr goes on to its other forms.
    if (format.startsWith(QLatin1String("excel")) || (!hasDate && !hasTime))
        return QString();
    QString fraction;
    std::optional<QDateTime> at;
    try {
        at = parser->ParseDateTime(value, given, &fraction);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" is no date: %3")
                            .arg(value, c.Name, e.Message()));
    }
    if (!at)
        return QString();
    return FDBHelper->DateTimeLiteral(at->date(), at->time(), KeptFraction(c, value, fraction), hasDate, hasTime);
}

// The value, read with the column's mask, as its ISO mask writes it: the year
// the program read (yy is 20yy) in four digits, the fraction cut to the
// digits the database keeps.
QString TSqlCreator::IsoValue(const TColumn& c, const QString& value, const QString& mask) const {
    QString fraction;
    std::optional<QDateTime> at;
    try {
        at = FTableStruct->GetDateParser()->ParseDateTime(value, mask, &fraction);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" is no date: %3")
                            .arg(value, c.Name, e.Message()));
    }
    if (!at)
        throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" does not fit its date format \"%3\"")
                            .arg(value, c.Name, c.DateFormat));
    // The parts come from the ISO mask and not from the value, so the text has exactly the parts
    // the SQL function's format expects. With the mask "dd.mm.yy", "05.03.24" becomes
    // "2024-03-05".
    const bool hasDate = c.IsoMask.contains(QLatin1String("yyyy"));
    const bool hasTime = c.IsoMask.contains(QLatin1String("hh24"));
    return TDBHelper::IsoDateTime(at->date(), at->time(), KeptFraction(c, value, fraction), hasDate, hasTime,
                                  QStringLiteral(" "), 12);
}

// The digits of a second that the database keeps; the run log says once per
// column that the rest was cut.
QString TSqlCreator::KeptFraction(const TColumn& c, const QString& value, const QString& fraction) const {
    const int digits = FDBHelper->FractionDigits();
    // A negative number of digits means no limit. Longer fractions are cut, not rounded: with 6
    // digits "1234567" becomes "123456".
    if (digits < 0 || fraction.size() <= digits)
        return fraction;
    if (!c.FractionCutLogged) {
        c.FractionCutLogged = true;
        LogToRun(llWarn, QStringLiteral("The values of the date column \"%1\" hold more digits of a second than the "
                                        "%2 that %3 keeps (the first: \"%4\"); they are written with the first %2.")
                             .arg(c.Name, QString::number(digits), FTableStruct->GetDBType(), value));
    }
    return fraction.left(digits);
}

// A value without a zone is read with the column's own format: one that does
// not fit (a second of 60 or more among them) is refused, naming the column,
// never read in some other format. Empty when the format leaves the reading
// to the value (Auto Detect, a form the table does not hold).
QString TSqlCreator::PlainValueMask(const TColumn& c, const QString& value) const {
    TDateFormatParser* parser = FTableStruct->GetDateParser();
    const QString mask = parser->PlainMask(c.DateFormat);
    if (mask.isEmpty())
        return mask;
    bool fits = false;
    try {
        // Parsed only as a test; the result is dropped and the mask returned. A value fails either
        // by an exception or by an empty result, and both end in an error that names the column.
        fits = parser->ParseDateTime(value, mask).has_value();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" is no date: %3")
                            .arg(value, c.Name, e.Message()));
    }
    if (!fits)
        throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" does not fit its date format \"%3\"")
                            .arg(value, c.Name, c.DateFormat));
    return mask;
}

// An empty result means the value names no zone, and DateExpr goes on with the column's format.
// The parser's own errors are raised again with the value and the column added.
std::optional<TZonedTime> TSqlCreator::ZonedValue(const TColumn& c, const QString& value) const {
    try {
        return FTableStruct->GetDateParser()->ParseZoned(value);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("The value \"%1\" of the date column \"%2\" is no date: %3")
                            .arg(value, c.Name, e.Message()));
    }
}

// A time with an offset from UTC keeps its instant, or is refused: the
// database would read its clock in the session's time zone.
QString TSqlCreator::InstantExpr(const TColumn& c, const QString& value, const TZonedTime& time) const {
    const QString at = QStringLiteral("The value \"%1\" of the date column \"%2\" ").arg(value, c.Name);
    TZonedTime kept = time;
    // Works on a copy and cuts the fraction first, so the helper sees no more digits than the
    // database keeps.
    kept.Fraction = KeptFraction(c, value, time.Fraction);
    QString expr;
    try {
        expr = FDBHelper->InstantExpr(kept);
    } catch (const Exception& e) {
        throw Exception(at + e.Message());
    }
    // An empty expression means the dialect has no form for the instant; the value is refused,
    // since dropping its offset would change the time.
    if (expr.isEmpty())
        throw Exception(
            at + QStringLiteral("names a time zone, which %1 dates can not hold").arg(FTableStruct->GetDBType()));
    return expr;
}

void TSqlCreator::NotANumber(const TColumn& c, const QString& value) {
    throw Exception(QStringLiteral("The value \"%1\" of the numeric column \"%2\" is not a number").arg(value, c.Name));
}

QString TSqlCreator::ParseNumber(TColumn& c, const QString& text, bool* isNumber) {
    // The first value that shows a format settles it for the whole column, and later values are
    // read the same way. While the format stays undefined, each further value is tried.
    if (c.NumberFormat == nfUndefined) {
        c.NumberFormat = FNumberParser->DetectFormat(text);
        TLog::Global()->Debug(QStringLiteral("In TSqlCreator.ParseNumber, ") + c.Name + QStringLiteral(" => ") +
                              NumberFormatName(c.NumberFormat));
    }
    return FNumberParser->FormatNumber(text, c.NumberFormat, QStringLiteral("SQL"), isNumber);
}

QString TSqlCreator::NumberExpr(TColumn& c, const QString& value) {
    // Comes before any number parsing, which would lose the zeros: "007" is written as a string
    // literal even in a numeric column.
    if (HasLeadingZero(value))
        return FDBHelper->StringLiteral(value);
    // The common case: a plain number in a column already read as plain numbers.
    if (c.NumberFormat == nfNormal && IsSqlNumber(value) && FNumberParser->ImportDecimalSeparator != QLatin1Char(','))
        return FDBHelper->NumberLiteral(value);
    QString v = LineBreaksAsBlanks(value);
    const QString t = v.toLower().trimmed();
    if (t.contains(QLatin1Char('('))) {
        // A wrapper such as NumberLong(7) gives its number; anything else
        // around or before the parenthesis ("(5)" for -5, "x(5)y") is no number.
        const qsizetype open = t.indexOf(QLatin1Char('('));
        const qsizetype close = t.indexOf(QLatin1Char(')'), open + 1);
        // For "numberlong(7)" open is 10 and close is 12, the last index, and only letters come
        // before, so v becomes "7". "(5)" fails because open is 0, and a missing closing
        // parenthesis gives -1 and fails too.
        bool wrapper = open > 0 && close == t.size() - 1;
        for (qsizetype i = 0; wrapper && i < open; ++i)
            wrapper = t[i].unicode() >= 'a' && t[i].unicode() <= 'z';
        if (!wrapper)
            NotANumber(c, value);
        v = t.mid(open + 1, close - open - 1);
    }
    // Words for a missing value; "nan" is a value no literal can carry.
    static const QStringList kNullNumbers = {QStringLiteral("null"), QStringLiteral("n/a"), QStringLiteral("na"),
                                             QStringLiteral("-"),    QStringLiteral("--"),  QString()};
    if (kNullNumbers.contains(t))
        return kNull;
    const QString n = ParseNumber(c, v, nullptr);
    // Two checks are needed: the formatted text must be a plain SQL number, and the digit groups
    // of the text before formatting must fit the column's format.
    if (!IsSqlNumber(n) || !FNumberParser->GroupsThousands(v, c.NumberFormat, QStringLiteral("SQL")))
        NotANumber(c, value);
    return FDBHelper->NumberLiteral(n);
}

QString TSqlCreator::BooleanExpr(TColumn& c, const QString& value) {
    if (value.isEmpty())
        return kNull;
    const QString n = ParseNumber(c, value, nullptr);
    bool ok = false;
    // Only whole numbers pass; a result such as "1.5" is refused as not a number.
    const qlonglong number = n.toLongLong(&ok);
    if (!ok)
        NotANumber(c, value);
    // The type name only needs to contain "postgres", in any case. There 0 is written as False and
    // any other number as True; other databases get the number itself, so 2 stays 2.
    if (FTableStruct->GetDBType().toLower().contains(QLatin1String("postgres")))
        return number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return QString::number(number);
}
