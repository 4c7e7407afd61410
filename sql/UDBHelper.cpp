/*
 * Builds the pieces of SQL text that the dialect helpers share: quoted names, literals, plain
 * numbers and upserts. The virtual methods carry defaults for a dialect to override, and some
 * throw where the dialect has to decide for itself. UpdateThenInsertSql ties the parts together:
 * KeyIndex finds the key column, QuotedSets quotes the columns and builds the assignments, and
 * GetQualifiedName writes the table. The helpers keep no state here, so results depend on the
 * arguments and on the dialect's overrides.
 */
#include "sql/UDBHelper.h"

#include "common/src/base/UException.h"

namespace {

bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }

// Strips blanks and control characters from both ends; a name made of nothing else becomes empty.
QString TrimmedName(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && IsBlankOrControl(text[b]))
        ++b;
    while (e > b && IsBlankOrControl(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

}  // namespace

void TDBHelper::CheckNoNul(const QString& text) {
    if (text.contains(QChar(0)))
        throw Exception(QStringLiteral("The value holds a NUL character, which no SQL literal can carry"));
}

void TDBHelper::CheckName(const QString& name) {
    if (name.isEmpty())
        throw Exception(QStringLiteral("An empty name can not be written in SQL"));
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Refuses the control characters below 0x20 and from 0x7f to 0x9f, and the noncharacters
        // U+FDD0 to U+FDEF, U+FFFE and U+FFFF. The test sees single UTF-16 units, so both halves
        // of a surrogate pair pass.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0xfdd0 && u <= 0xfdef) || u >= 0xfffe)
            throw Exception(QStringLiteral("The name \"%1\" holds a control character and can not be written in SQL")
                                .arg(QString(name).replace(QChar(0), QLatin1Char('?'))));
    }
}

// Only the closing character is doubled, as it alone could end the name early: a]b in brackets
// becomes [a]]b], while an inner opening bracket stays single.
QString TDBHelper::QuoteWith(const QString& name, QChar open, QChar close) {
    CheckName(name);
    QString result;
    result.reserve(name.size() + 4);
    result.append(open);
    for (QChar c : name) {
        result.append(c);
        if (c == close)
            result.append(c);
    }
    result.append(close);
    return result;
}

// Returns the name without quotes, so a dialect that quotes must override this; the name is
// checked all the same.
QString TDBHelper::QuoteName(const QString& name) const {
    CheckName(name);
    return name;
}

// Doubles the quotes inside the text but, unlike StringLiteral, puts none around it.
QString TDBHelper::EscapeString(const QString& text) const {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return s;
}

QString TDBHelper::StringLiteral(const QString& text) const {
    // One pass: quotes doubled, no intermediate copy.
    QString result;
    result.reserve(text.size() + 8);
    result.append(QLatin1Char('\''));
    for (QChar c : text) {
        // CheckNoNul throws here for certain, since the loop has just met a NUL. Testing inside
        // the loop spares a separate scan of the text.
        if (c.unicode() == 0)
            CheckNoNul(text);
        result.append(c);
        if (c == QLatin1Char('\''))
            result.append(c);
    }
    result.append(QLatin1Char('\''));
    return result;
}

QString TDBHelper::GetUpsertSql(const QString&, const QString&, const QString&, const QStringList&,
                                const QStringList&) const {
    throw Exception(QStringLiteral("Upsert statements are not supported for ") + ClassName());
}

QString TDBHelper::GetParamExpr(const QString& paramName, const QString&) const { return QLatin1Char(':') + paramName; }

QString TDBHelper::GetLobParamExpr(const QString& paramName, const QString&) const {
    return QLatin1Char(':') + paramName;
}

// A dialect must override this. GetStringToDateFunction asks it first, so without an override that
// method throws as well.
bool TDBHelper::UseStringToDateFunction() const {
    throw Exception(QStringLiteral("Class: ") + ClassName() +
                    QStringLiteral(" Should implement UseStringToDateFunction"));
}

// A dialect that answers false above gets an empty name; one that answers true must supply its
// function by overriding this.
QString TDBHelper::GetStringToDateFunction(TFieldType) const {
    if (UseStringToDateFunction())
        throw Exception(QStringLiteral("Class: ") + ClassName() +
                        QStringLiteral(" Should implement GetStringToDateFunction"));
    return QString();
}

// Turns a number with an optional exponent into plain decimal text by collecting the digits
// without the point and then moving the point's position. For 1.25e3 the digits are 125 and the
// point is at 1; the exponent moves it to 4, one zero is added and the result is 1250. An empty
// result means an unreadable exponent or too many digits. Other characters are not checked, so the
// text must already be a number.
QString TDBHelper::PlainDecimal(const QString& number, int maxDigits) {
    qsizetype i = 0;
    const qsizetype n = number.size();
    QString sign;
    if (i < n && (number[i] == QLatin1Char('+') || number[i] == QLatin1Char('-'))) {
        if (number[i] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        ++i;
    }
    QString digits;
    qsizetype point = -1;
    for (; i < n && number[i] != QLatin1Char('e') && number[i] != QLatin1Char('E'); ++i) {
        if (number[i] == QLatin1Char('.'))
            point = digits.size();
        else
            digits += number[i];
    }
    if (point < 0)
        point = digits.size();
    qint64 exponent = 0;
    if (i < n) {
        bool ok = false;
        exponent = number.mid(i + 1).toLongLong(&ok);
        // Bounding the exponent here keeps the zero filling below small; 1e999999999 would
        // otherwise build a huge text before the digit count is tested.
        if (!ok || exponent > maxDigits || exponent < -maxDigits)
            return QString();
    }
    // The point moves by the exponent; zeros fill up to it.
    qint64 at = qint64(point) + exponent;
    // A point left of the first digit needs zeros in front: 1.5e-3 puts it at -2, so 15 becomes
    // 0015 with the point at 0, giving 0.0015.
    if (at < 0)
        digits = QString(qsizetype(-at), QLatin1Char('0')) + digits, at = 0;
    if (at > digits.size())
        digits += QString(qsizetype(at - digits.size()), QLatin1Char('0'));
    QString whole = digits.left(qsizetype(at)), fraction = digits.mid(qsizetype(at));
    // At least one digit stays, so 007 becomes 7 and 000 becomes 0.
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // The zero before the point counts as well: 0.125 needs a maxDigits of 4.
    if (whole.size() + fraction.size() > maxDigits)
        return QString();
    return sign + whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

QString TDBHelper::IsoDateTime(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                               bool hasTime, const QString& separator, int maxDigits) {
    QString text;
    if (hasDate)
        text = QStringLiteral("%1-%2-%3")
                   .arg(date.year(), 4, 10, QLatin1Char('0'))
                   .arg(date.month(), 2, 10, QLatin1Char('0'))
                   .arg(date.day(), 2, 10, QLatin1Char('0'));
    if (hasTime) {
        if (hasDate)
            text += separator;
        text += QStringLiteral("%1:%2:%3")
                    .arg(time.hour(), 2, 10, QLatin1Char('0'))
                    .arg(time.minute(), 2, 10, QLatin1Char('0'))
                    .arg(time.second(), 2, 10, QLatin1Char('0'));
        // The fraction is cut, not rounded: 123987 with maxDigits 3 gives .123. It comes without
        // its point, which is added here.
        if (!fraction.isEmpty())
            text += QLatin1Char('.') + fraction.left(maxDigits);
    }
    return text;
}

// The default ignores the count and returns the query whole, so a caller can't rely on a limit
// unless the dialect overrides this.
QString TDBHelper::LimitRows(const QString& query, int) const { return query; }

QString TDBHelper::GetDateColumnExpr(const QString& column, const QString&) const { return QuoteName(column); }

QString TDBHelper::GetNumberColumnExpr(const QString& column, const QString&) const { return QuoteName(column); }

bool TDBHelper::UseDirectLoad(TObject*) const { return false; }

bool TDBHelper::CanCountRecords(TObject*, const QString&) const { return true; }

// Both names are trimmed before they are quoted. A blank schema drops the prefix, while a blank
// table throws in the name check.
QString TDBHelper::GetQualifiedName(const QString& schema, const QString& table) const {
    const QString s = TrimmedName(schema);
    const QString t = QuoteName(TrimmedName(table));
    return s.isEmpty() ? t : QuoteName(s) + QLatin1Char('.') + t;
}

// Finds the key's position in columns and throws rather than return an invalid index. An exact
// match wins over one that ignores case: with columns ID and id, the key id gives 1, while Id fits
// both and throws.
int TDBHelper::KeyIndex(const QString& key, const QStringList& columns) {
    if (key.isEmpty())
        throw Exception(QStringLiteral("Update and upsert statements need an update key"));
    const int exact = int(columns.indexOf(key));
    if (exact >= 0)
        return exact;
    int found = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (found >= 0)
            throw Exception(QStringLiteral("The update key \"%1\" names no column exactly and more than one "
                                           "ignoring case (\"%2\", \"%3\")")
                                .arg(key, columns[found], columns[i]));
        found = i;
    }
    if (found < 0)
        throw Exception(QStringLiteral("The update key \"%1\" is not among the destination columns").arg(key));
    return found;
}

void TDBHelper::CheckHasNonKeyColumn(const QString& key, const QStringList& columns) {
    if (columns.size() > 1)
        return;
    // This runs first so that an empty or unknown key gets its own message before the one about a
    // lone key column.
    KeyIndex(key, columns);
    throw Exception(QStringLiteral("The update key \"%1\" is the only column: there is nothing to update").arg(key));
}

// The values may carry one entry more than the columns, which is then the key's value for the
// comparison. With 3 columns, a list of 4 values yields the one at index 3, a list of 3 the one at
// k.
QString TDBHelper::KeyCompareValue(const QStringList& values, const QStringList& columns, int k) {
    return values.size() > columns.size() ? values.at(columns.size()) : values.value(k);
}

// Leaves out that extra entry, so it does not end up among the inserted values.
QString TDBHelper::JoinedValues(const QStringList& values, const QStringList& columns) {
    return values.mid(0, columns.size()).join(QLatin1Char(','));
}

// Appends each quoted column, the key included, to quoted and returns assignments for the others.
// The list must come in empty, or the caller's quoted[k] would name the wrong column.
QStringList TDBHelper::QuotedSets(const QStringList& columns, const QStringList& values, int k,
                                  QStringList& quoted) const {
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << QuoteName(columns[i]);
        if (i != k)
            sets << quoted.last() + QLatin1Char('=') + values.value(i);
    }
    return sets;
}

// Writes two statements: the UPDATE changes an existing row, and the INSERT adds one only if the
// key is still absent. For key id with values 1 and 'a' the second reads INSERT INTO t (id,name)
// SELECT 1,'a' WHERE NOT EXISTS (SELECT 1 FROM t WHERE id=1), with names quoted by the dialect.
// The values go in as they are, so they must be finished SQL expressions. fromNothing follows the
// select list, for a dialect whose SELECT needs a FROM clause.
QString TDBHelper::UpdateThenInsertSql(const QString& schema, const QString& table, const QString& key,
                                       const QStringList& columns, const QStringList& values,
                                       const QString& fromNothing) const {
    const int k = KeyIndex(key, columns);
    CheckHasNonKeyColumn(key, columns);
    const QString qn = GetQualifiedName(schema, table);
    QStringList quoted;
    const QStringList sets = QuotedSets(columns, values, k, quoted);
    const QString where =
        QStringLiteral(" WHERE ") + quoted[k] + QLatin1Char('=') + KeyCompareValue(values, columns, k);
    return QStringLiteral("UPDATE ") + qn + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) + where +
           QStringLiteral(";\r\nINSERT INTO ") + qn + QStringLiteral(" (") + quoted.join(QLatin1Char(',')) +
           QStringLiteral(") SELECT ") + JoinedValues(values, columns) + fromNothing +
           QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + qn + where + QLatin1Char(')');
}

// The query must hold "select" in lower case, as the search minds case. The count goes right
// behind it: "select a from t" with 5 becomes "select top 5 a from t".
QString TDBHelper::SelectTop(const QString& query, int count) {
    const qsizetype pos = query.indexOf(QLatin1String("select"));
    const QString rest = pos < 0 ? QString() : query.mid(pos + 6);
    return QStringLiteral("select top ") + QString::number(count) + rest;
}
