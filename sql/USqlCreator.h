#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "common/src/base/UObject.h"
#include "framework/dates/UDateFormatParser.h"
#include "framework/dates/UNumberFormatParser.h"
#include "framework/core/UFieldType.h"
#include "sql/UDBHelper.h"
#include "sql/USqlTemplate.h"

class TTableStruct;

// Turns a destination table structure into one SQL statement per record in
// one dialect: insert, update, upsert, or a delete of the whole table. The
// statement is built once as a template of text and value slots; each record
// fills every slot of a column with that column's SQL expression: a quoted
// and escaped string, a checked number, a dialect date expression or null.
class TSqlCreator : public TObject {
    QUORLANE_CLASS(TSqlCreator)
public:
    TSqlCreator();
    ~TSqlCreator() override;

    // Refuses a destination table without a name.
    static void CheckTableName(const QString& tableName);
    // Keeps the structure (not owned) and creates the dialect of its type.
    void SetTableStruct(TTableStruct* tableStruct);
    // The source columns of numeric type become the numeric columns.
    void InitBySourceFieldTypes(const QHash<QString, TFieldType>& fieldTypes);
    void ReadSourceSample(const TSampleRows& rows);

    // Prepares a run and gives the statement template, each value written as
    // ":" + its parameter name. Raises for a mode the columns can not carry
    // (an update or upsert without the update key among the columns).
    QString GetStatementTemplate();
    // The template of the last GetStatementTemplate, split into slots.
    const TSqlTemplate& StatementTemplate() const { return FTemplate; }
    QString GetDeleteSql() const;

    // Sets column i of the statement to the SQL expression of the value
    // (ValueExpr); the other columns' slots stay as they are.
    virtual void SetValue(TSqlStatement& statement, int column, const QString& value);
    // The slot past the columns' that the update key is compared with, where
    // the dialect compares a numeric key as a string literal; -1 where the
    // key's own slot serves.
    int KeyCompareSlot() const { return FKeyCompareSlot != FKeyIndex ? FKeyCompareSlot : -1; }
    int KeyIndex() const { return FKeyIndex; }
    // The SQL expression of a value of column i. Raises a value error for a
    // text that no literal can carry (NUL) and for a numeric column's value
    // that is no number.
    QString ValueExpr(int column, const QString& value);
    // Appends the UTF-8 of ValueExpr for a value given as UTF-8, for the values
    // that need no more than their bytes: texts free of the characters a
    // dialect escapes or rewrites, and plain numbers in a column read as such.
    // False, with out as it was, for any other: ValueExpr takes those.
    bool AppendValueUtf8(int column, QByteArrayView value, QByteArray& out) const;

    const QStringList& ParamNames() const { return FParamNames; }
    TDBHelper* DBHelper() const { return FDBHelper.get(); }

private:
    enum TColumnKind { ckText, ckDate, ckNumber, ckBoolean, ckLob };
    struct TColumn {
        QString Name;
        // The name in the statements: Name, numbered when an earlier column
        // holds the same name (as the dialect compares names).
        QString SqlName;
        TColumnKind Kind = ckText;
        TFieldType FieldType = ftUnknown;
        QString DateFormat;
        // The expression around the value: Prefix + literal + Suffix (the
        // parameter expression, or the date expression of a date column).
        QString Prefix;
        QString Suffix;
        QString NullIf;
        bool HasNullIf = false;
        QString Null = QStringLiteral("null");  // the expression of a null (typed in a DB2 upsert)
        TNumberFormat NumberFormat = nfUndefined;
        // The form values are written in where the string-to-date function
        // would read the column's own otherwise (IsoMaskOf); empty for none.
        QString IsoMask;
        mutable bool FractionCutLogged = false;
    };

    void Prepare();
    int KeyColumn() const;
    [[noreturn]] static void NullKey(const TColumn& column, const QString& value);
    static void LogRenamedColumn(int index, const TColumn& column);
    void BuildParamExpr(TColumn& column, const QString& param);
    void BuildDateExpr(TColumn& column, const QString& param);
    QString MarkedTemplate() const;
    QString DateExpr(const TColumn& column, const QString& value) const;
    std::optional<TZonedTime> ZonedValue(const TColumn& column, const QString& value) const;
    QString PlainValueMask(const TColumn& column, const QString& value) const;
    QString DateLiteral(const TColumn& column, const QString& value, const QString& mask) const;
    QString InstantExpr(const TColumn& column, const QString& value, const TZonedTime& time) const;
    QString IsoValue(const TColumn& column, const QString& value, const QString& mask) const;
    QString KeptFraction(const TColumn& column, const QString& value, const QString& fraction) const;
    QString NumberExpr(TColumn& column, const QString& value);
    QString BooleanExpr(TColumn& column, const QString& value);
    QString ParseNumber(TColumn& column, const QString& text, bool* isNumber);
    [[noreturn]] static void NotANumber(const TColumn& column, const QString& value);

    TTableStruct* FTableStruct = nullptr;
    std::unique_ptr<TDBHelper> FDBHelper;
    std::unique_ptr<TNumberFormatParser> FNumberParser;
    QStringList FParamNames;
    QStringList FSourceNumericColumns;
    QStringList FDateColumns;
    QStringList FCodeColumns;  // columns whose sample holds a value with a leading zero
    std::vector<TColumn> FColumns;
    int FKeyIndex = -1;        // the update key's column in Update and Upsert mode
    int FKeyCompareSlot = -1;  // the slot the key is compared with
    TSqlTemplate FTemplate;
    // How the dialect writes a text free of escaped characters: quotes
    // doubled between these; false when it does otherwise.
    bool FPlainLiterals = false;
    QByteArray FNonAsciiOpen;  // the opening of a literal with non-ASCII text; empty: none known
};

// True for the texts the builder writes unquoted as numbers:
// [+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?
bool IsSqlNumber(const QString& text);
bool IsSqlNumber(QByteArrayView text);
// True for a code such as "007" or "-02.5": a "0" followed by a digit, after
// any blanks and sign. Such a value is never written as a number ("0" and
// "0.5" are numbers).
bool HasLeadingZero(const QString& text);
bool HasLeadingZero(QByteArrayView text);
