#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

class TDBConnection;
class TDBQuery;

// Reads the version of a DB2 server, whose version 6 cannot count the rows
// of a query.
class TDB2RecordCounter : public TObject {
    QUORLANE_CLASS(TDB2RecordCounter)
public:
    TDB2RecordCounter();
    ~TDB2RecordCounter() override;

    void SetConnection(TDBConnection* connection);
    // Runs the version query and keeps the first field of its first row; any
    // failure is swallowed and leaves the version as it was.
    void ReadVersion();
    // Reads the version when it is still empty; whether it begins with "6".
    bool IsVersion6();
    const QString& Version() const { return FVersion; }

    static constexpr const char* kVersionSql = "select VERSIONNUMBER from sysibm.sysversions";

private:
    std::unique_ptr<TDBQuery> FQuery;
    QString FVersion;
};
