#include "sql/UDB2DBHelper.h"

#include "sql/UDB2RecordCounter.h"
#include "sql/UDBConnection.h"

QString TDB2DBHelper::GetUpsertSql(const QString& schema, const QString& table, const QString& key,
                                   const QStringList& columns, const QStringList& values) const {
    KeyIndex(key, columns);
    const QString crlf = QStringLiteral("\r\n");
    QStringList quoted, sets, merged;
    for (const QString& c : columns) {
        const QString qc = QuoteName(c);
        quoted << qc;
        sets << QStringLiteral("tab.") + qc + QStringLiteral("=merge.") + qc;
        merged << QStringLiteral("merge.") + qc;
    }
    const QString qk = QuoteName(key);
    return QStringLiteral("MERGE INTO ") + GetQualifiedName(schema, table) + QStringLiteral(" AS tab") + crlf +
           QStringLiteral("USING (VALUES") + crlf + QStringLiteral("\t(") + values.join(QLatin1Char(',')) +
           QStringLiteral(")") + crlf + QStringLiteral(") AS merge (") + quoted.join(QLatin1Char(',')) +
           QStringLiteral(")") + crlf + QStringLiteral("ON tab.") + qk + QStringLiteral(" = merge.") + qk + crlf +
           QStringLiteral("WHEN MATCHED THEN") + crlf + QStringLiteral("\tUPDATE SET ") + sets.join(QLatin1Char(',')) +
           crlf + QStringLiteral("WHEN NOT MATCHED THEN") + crlf + QStringLiteral("\tINSERT (") +
           quoted.join(QLatin1Char(',')) + QStringLiteral(")") + crlf + QStringLiteral("\tVALUES (") +
           merged.join(QLatin1Char(',')) + QStringLiteral(")");
}

bool TDB2DBHelper::CanCountRecords(TObject* connection, const QString&) const {
    TDB2RecordCounter counter;
    counter.SetConnection(dynamic_cast<TDBConnection*>(connection));
    return !counter.IsVersion6();
}
