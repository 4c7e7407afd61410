/*
 * Tells whether a DB2 server is version 6 by a query run on first demand. SetConnection has to
 * come before the first question.
 */
#include "sql/UDB2RecordCounter.h"

#include "common/src/base/UException.h"
#include "sql/UDBConnection.h"
#include "sql/UDBQuery.h"

TDB2RecordCounter::TDB2RecordCounter() : FQuery(std::make_unique<TDBQuery>()) {}

TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TDBConnection* connection) { FQuery->SetConnection(connection); }

void TDB2RecordCounter::ReadVersion() {
    FQuery->SQL = QString::fromLatin1(kVersionSql);
    try {
        FQuery->Open();
        if (FQuery->Next())
            FVersion = FQuery->FieldByIndex(0);
    } catch (const Exception&) {
        // An unreadable version counts as a version other than 6.
    }
    try {
        FQuery->Close();
    } catch (const Exception&) {
    }
}

bool TDB2RecordCounter::IsVersion6() {
    // A failed read leaves the version empty, so this call answers false and the next one queries
    // again.
    if (FVersion.isEmpty())
        ReadVersion();
    return FVersion.startsWith(QLatin1Char('6'));
}
