/*
 * Builds the DB2 statement that updates a row or inserts it when its key is new, and tells whether
 * records can be counted on a connection. The row's values form a one-row table called merge,
 * which is matched with the target, called tab, by the key.
 */
#include "sql/UDB2DBHelper.h"

#include "framework/core/UDBUtil.h"
#include "sql/UDB2RecordCounter.h"
#include "sql/UDBConnection.h"

QString TDB2DBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                   const QStringList& columns, const QStringList& values) const {
    // The index also picks the quoted key name below, so the key has to be among the columns.
    // Values must follow the columns in number and order.
    const int k = KeyIndex(key, columns);
    const QString crlf = QStringLiteral("\r\n");
    QStringList quoted, sets, merged;
    for (const QString& c : columns) {
        const QString qc = QuoteName(c);
        quoted << qc;
        // The key is set too, which changes nothing since a matched row already has that value.
        sets << QStringLiteral("tab.") + qc + QStringLiteral("=merge.") + qc;
        merged << QStringLiteral("merge.") + qc;
    }
    const QString qk = quoted[k];
    return QStringLiteral("MERGE INTO ") + GetQualifiedName(schema, table) + QStringLiteral(" AS tab") + crlf +
           QStringLiteral("USING (VALUES") + crlf + QStringLiteral("\t(") + values.join(QLatin1Char(',')) +
           QStringLiteral(")") + crlf + QStringLiteral(") AS merge (") + quoted.join(QLatin1Char(',')) +
           QStringLiteral(")") + crlf + QStringLiteral("ON tab.") + qk + QStringLiteral(" = merge.") + qk + crlf +
           QStringLiteral("WHEN MATCHED THEN") + crlf + QStringLiteral("\tUPDATE SET ") + sets.join(QLatin1Char(',')) +
           crlf + QStringLiteral("WHEN NOT MATCHED THEN") + crlf + QStringLiteral("\tINSERT (") +
           quoted.join(QLatin1Char(',')) + QStringLiteral(")") + crlf + QStringLiteral("\tVALUES (") +
           merged.join(QLatin1Char(',')) + QStringLiteral(")");
}

QString TDB2DBHelper::UpsertNull(const QString& columnType, TFieldType kind) const {
    // A type of blanks counts as none. A date field then gives CAST(NULL AS TIMESTAMP(12)).
    QString type = columnType.trimmed();
    if (type.isEmpty()) {
        if (IsNumericFieldType(kind))
            type = QStringLiteral("DECFLOAT(34)");
        else if (IsDateTimeFieldType(kind))
            type = QStringLiteral("TIMESTAMP(12)");
        else if (kind == ftBoolean)
            type = QStringLiteral("SMALLINT");
        else if (IsBlobFieldType(kind))
            type = QStringLiteral("CLOB(2G)");
        else
            type = QStringLiteral("VARCHAR(32672)");
    }
    return QStringLiteral("CAST(NULL AS ") + type + QLatin1Char(')');
}

bool TDB2DBHelper::CanCountRecords(TObject* connection, const QString&) const {
    TDB2RecordCounter counter;
    // An object of another class becomes a null connection here.
    counter.SetConnection(dynamic_cast<TDBConnection*>(connection));
    return !counter.IsVersion6();
}
