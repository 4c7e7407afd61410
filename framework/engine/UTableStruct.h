#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/dates/UDateFormatParser.h"
#include "framework/core/UFieldType.h"

// The columns of one side of a conversion: names, field types guessed from a
// sample, and for a destination the per-column date formats, null texts and
// number columns, plus what the SQL destination needs (schema, table, load
// mode, update key).
//
// Date formats and null texts are kept as maps from column name (without
// regard to case), so any column name works; the "name=value" lines are only
// the form in which they are saved.
class TTableStruct : public TObject {
    QUORLANE_CLASS(TTableStruct)
public:
    TTableStruct();
    ~TTableStruct() override;

    void Clear();

    const QString& GetDBType() const { return DBType; }
    // A new date parser when the name changes: the database's own (by name),
    // or the generic one for the empty name.
    void SetDBType(const QString& name);
    TDateFormatParser* GetDateParser() const { return DateParser.get(); }

    void SetColumnNames(const QStringList& names) {
        ColumnNames = names;
        FColumnIndex.clear();
    }
    const QStringList& GetColumnNames() const { return ColumnNames; }
    // Position of the first name equal to name without regard to case, -1 when none.
    int IndexOfColumn(const QString& name) const;

    // Field types from the source sample.
    void ReadSourceSampleForFieldTypes(const TSampleRows& rows);
    // The type the sample gives column i.
    TFieldType SampleFieldType(const TSampleRows& rows, int i, QChar decimal) const;
    // Date formats and number columns of a destination from the source sample
    // (its columns in the order of ColumnNames); a date format given for a
    // column stays, the sample fills in those with none.
    void ReadSourceSampleForToFile(const TSampleRows& rows);

    TFieldType GetFieldType(const QString& name) const { return FieldTypes.value(name, ftUnknown); }
    void SetFieldType(const QString& name, TFieldType type) { FieldTypes.insert(name, type); }
    int FieldTypeCount() const { return int(FieldTypes.size()); }

    // Date formats by column name; the names in the order they were set.
    void SetDateFormat(const QString& name, const QString& format) { DateFormats.Set(name, format); }
    QString GetDateFormat(const QString& name) const { return DateFormats.Value(name); }
    bool IsDateColumn(const QString& name) const { return DateFormats.Contains(name); }
    const QStringList& DateColumnNames() const { return DateFormats.Names(); }
    void ClearDateFormats() { DateFormats.Clear(); }

    void SetNullIf(const QString& name, const QString& text) { NullIfs.Set(name, text); }
    QString GetNullIf(const QString& name) const { return NullIfs.Value(name); }
    bool HasNullIf(const QString& name) const { return NullIfs.Contains(name); }
    const QStringList& NullIfNames() const { return NullIfs.Names(); }
    void ClearNullIfs() { NullIfs.Clear(); }

    void AddNumberColumn(const QString& name) { NumberColumns.Set(name, QString()); }
    bool IsNumberColumn(const QString& name) const { return NumberColumns.Contains(name); }
    const QStringList& NumberColumnNames() const { return NumberColumns.Names(); }
    void ClearNumberColumns() { NumberColumns.Clear(); }

    // Destination columns written as text whatever the source's type (names
    // without regard to case).
    void SetTextColumns(const QStringList& names) { TextColumns = names; }
    bool IsTextColumn(const QString& name) const { return TextColumns.contains(name, Qt::CaseInsensitive); }
    const QStringList& TextColumnNames() const { return TextColumns; }

    // The two further lists; the second, read as name=value pairs, gives a
    // column's database type text (empty for file destinations).
    TNameValueList& ExtraList() { return FExtraList; }
    TNameValueList& ColumnTypes() { return FColumnTypes; }

    // Saved form: "name=value" lines. Reading splits a date-format line at its
    // last "=" (formats hold none) and a null-text line at its first.
    QStringList DateFormatsText() const;
    void SetDateFormatsText(const QStringList& lines);
    QStringList NullIfsText() const;
    void SetNullIfsText(const QStringList& lines);

    QString Schema;
    QString TableName;
    QString LoadMode = QStringLiteral("Replace");
    QString UpdateKey;

private:
    QString DBType;
    TNameValueList DateFormats;
    TNameValueList NullIfs;
    TNameValueList NumberColumns;
    QStringList TextColumns;
    TNameValueList FExtraList;
    TNameValueList FColumnTypes;
    QHash<QString, TFieldType> FieldTypes;
    QStringList ColumnNames;
    // Case-folded name to its first position, built on the first look-up.
    mutable QHash<QString, int> FColumnIndex;
    std::unique_ptr<TDateFormatParser> DateParser;
};
