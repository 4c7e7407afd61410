#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include "common/src/base/UObject.h"
#include "framework/core/UFieldType.h"
#include "framework/dates/UZonedTime.h"

// The SQL dialect of one database type: quoting of names, string literals,
// the upsert shape, the string-to-date function and a few type names and
// query shapes. Stateless; created by name through TDBObjectFactory.
class TDBHelper : public TObject {
    QUORLANE_CLASS(TDBHelper)
public:
    TDBHelper() = default;

    // A name in the dialect's quotes, the closing quote doubled inside. Raises
    // for an empty name and for a name holding NUL or another control character.
    virtual QString QuoteName(const QString& name) const;
    // Whether two quoted names that differ only in case name two columns.
    virtual bool QuotedNamesKeepCase() const { return false; }
    // The inside of a '...' literal: every "'" doubled.
    virtual QString EscapeString(const QString& text) const;
    // A complete string literal that the database reads back as the text,
    // whatever its escape settings. Raises for a text holding NUL.
    virtual QString StringLiteral(const QString& text) const;
    // Whether the database reads a plain number (IsSqlNumber) written bare as
    // that very number; one it would not goes as a string literal.
    virtual bool KeepsNumber(const QString& number) const {
        Q_UNUSED(number);
        return true;
    }
    virtual bool KeepsNumber(QByteArrayView number) const {
        Q_UNUSED(number);
        return true;
    }
    // The literal of a plain number: the number, or a string literal of it
    // when the database would not keep it.
    virtual QString NumberLiteral(const QString& number) const {
        return KeepsNumber(number) ? number : StringLiteral(number);
    }
    // A plain number (IsSqlNumber) without its exponent, every digit as
    // written ("1.50e3" gives "1500", "-2.5e-3" "-0.0025"); empty when that
    // takes more than maxDigits digits.
    static QString PlainDecimal(const QString& number, int maxDigits);
    // Whether the database reads an empty string literal as null (Oracle).
    virtual bool EmptyTextIsNull() const { return false; }
    // Whether an update key written as a number is compared as a string
    // literal: the database then reads it as the key column's own type, so a
    // text key "7" matches "7" only, not "07" or "7.0", and fails on no text.
    virtual bool KeyComparedAsText() const { return false; }
    virtual bool CapabilityA() const { return true; }
    virtual int GetBatchRowCount() const { return 1000; }
    // The insert-or-update statement; the values stand at the columns' positions,
    // and one more value, when given, is the key's literal to compare with
    // (KeyCompareValue). The key is the column KeyIndex finds, written with
    // the column's own name; raises when KeyIndex does.
    virtual QString GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                 const QStringList& columns, const QStringList& values) const;
    virtual QString GetParamExpr(const QString& paramName, const QString& columnType) const;
    virtual QString GetLobParamExpr(const QString& paramName, const QString& columnType) const;
    virtual QString GetCurrentDateKeyword() const { return QString(); }
    virtual bool UseStringToDateFunction() const;
    virtual QString GetStringToDateFunction(TFieldType fieldType) const;
    // The expression that reads value (an expression) with the database form
    // of a date format: function(value,'form').
    virtual QString StringToDateExpr(const QString& function, const QString& value, const QString& form) const {
        return function + QLatin1Char('(') + value + QLatin1Char(',') + StringLiteral(form) + QLatin1Char(')');
    }
    // The instant a date-time with an offset from UTC names, as an expression
    // of the database (seen in the session's time zone where the database has
    // one); empty when its dates hold no time zone. Raises, with the reason,
    // for an instant the database can not convert.
    virtual QString InstantExpr(const TZonedTime& time) const {
        Q_UNUSED(time);
        return QString();
    }
    // The literal of a date and time read from a value (whole seconds in time,
    // the digits after them as written in fraction), in a form the database
    // reads one way only, whatever its session's settings; hasDate and
    // hasTime say which parts the value holds. Empty where the value goes to
    // the dialect's string-to-date function or date parser as text instead.
    virtual QString DateTimeLiteral(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                                    bool hasTime) const {
        Q_UNUSED(date);
        Q_UNUSED(time);
        Q_UNUSED(fraction);
        Q_UNUSED(hasDate);
        Q_UNUSED(hasTime);
        return QString();
    }
    // The digits of a second that the database's dates and times keep; -1
    // where it keeps every digit as written (dates kept as text).
    virtual int FractionDigits() const { return 6; }
    // "yyyy-mm-dd", "hh:mi:ss" or both with separator between them, then "."
    // and at most maxDigits fraction digits when there are any.
    static QString IsoDateTime(const QDate& date, const QTime& time, const QString& fraction, bool hasDate,
                               bool hasTime, const QString& separator, int maxDigits);
    // The null of an upsert's column of a database type (empty when unknown)
    // and a field type that stands for its kind of values.
    virtual QString UpsertNull(const QString& columnType, TFieldType kind) const {
        Q_UNUSED(columnType);
        Q_UNUSED(kind);
        return QStringLiteral("null");
    }
    virtual QString GetCurrentTimeSql() const { return QString(); }
    virtual QString LimitRows(const QString& query, int count) const;
    virtual QString GetDateColumnExpr(const QString& column, const QString& format) const;
    virtual QString GetNumberColumnExpr(const QString& column, const QString& format) const;
    virtual QString GetBlobTypeName() const { return QStringLiteral("BLOB"); }
    virtual QString GetClobTypeName() const { return QStringLiteral("CLOB"); }
    virtual QString GetNClobTypeName() const { return GetClobTypeName(); }
    virtual bool UseDirectLoad(TObject* connection) const;
    virtual bool CanCountRecords(TObject* connection, const QString& query) const;
    virtual bool CapabilityB() const { return false; }
    virtual bool CapabilityC() const { return false; }
    virtual bool CapabilityD() const { return false; }
    // Lines "column=type", changed in place.
    virtual void AdjustFieldTypes(QStringList& fieldTypes) const { Q_UNUSED(fieldTypes); }

    // The quoted table, after the quoted schema and "." when the schema is not
    // empty; both trimmed of blanks and control characters first.
    QString GetQualifiedName(const QString& schema, const QString& table) const;

    // Raises for a text holding NUL.
    static void CheckNoNul(const QString& text);

protected:
    // open + name with every close doubled + close, after the checks above.
    static QString QuoteWith(const QString& name, QChar open, QChar close);
    static void CheckName(const QString& name);
    // Position of the key among the columns: the column of exactly its name,
    // else the one column of its name ignoring case; raises when there is
    // none, or more than one ignoring case and none exactly.
    static int KeyIndex(const QString& key, const QStringList& columns);
    // Raises when the key is the only column (the update list would be empty).
    static void CheckHasNonKeyColumn(const QString& key, const QStringList& columns);
    // The value the key (at k) is compared with: the one after the columns'
    // values when there is one, else the key's own.
    static QString KeyCompareValue(const QStringList& values, const QStringList& columns, int k);
    // The values at the columns' positions.
    static QString JoinedValues(const QStringList& values, const QStringList& columns);
    // The quoted column names, and "QC=v" for each column but the key (at k).
    QStringList QuotedSets(const QStringList& columns, const QStringList& values, int k, QStringList& quoted) const;
    // An update of the rows whose key matches, then an insert of the record
    // where none does: "UPDATE QN SET ... WHERE QK=v;" CRLF "INSERT INTO QN
    // (...) SELECT ..." + fromNothing + " WHERE NOT EXISTS (SELECT 1 FROM QN
    // WHERE QK=v)". The columns the values do not name stay as they are.
    QString UpdateThenInsertSql(const QString& schema, const QString& table, const QString& key,
                                const QStringList& columns, const QStringList& values,
                                const QString& fromNothing) const;
    // Text after the first lower-case "select", after "select top n".
    static QString SelectTop(const QString& query, int count);
};
