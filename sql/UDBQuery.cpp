#include "sql/UDBQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/src/base/UException.h"
#include "sql/UDBConnection.h"

TDBQuery::TDBQuery(TDBConnection* connection) : FConnection(connection) {}

TDBQuery::~TDBQuery() = default;

void TDBQuery::Execute() {
    Open();
    Close();
}

void TDBQuery::Open() {
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
    FQuery = std::make_unique<QSqlQuery>(FConnection->Handle());
    FQuery->setForwardOnly(true);
    if (!FQuery->exec(SQL)) {
        QString message = FQuery->lastError().databaseText().trimmed();
        if (message.isEmpty())
            message = FQuery->lastError().text().trimmed();
        FQuery.reset();
        throw Exception(message);
    }
}

bool TDBQuery::Next() { return FQuery && FQuery->next(); }

QString TDBQuery::FieldByName(const QString& name) const {
    if (!FQuery)
        return QString();
    const int index = FQuery->record().indexOf(name);
    if (index < 0)
        throw Exception(QStringLiteral("Field '") + name + QStringLiteral("' not found"));
    return FQuery->value(index).toString();
}

QString TDBQuery::FieldByIndex(int index) const {
    if (!FQuery)
        return QString();
    if (index < 0 || index >= FQuery->record().count())
        throw Exception(QStringLiteral("Field index %1 out of range").arg(index));
    return FQuery->value(index).toString();
}

void TDBQuery::Close() { FQuery.reset(); }
