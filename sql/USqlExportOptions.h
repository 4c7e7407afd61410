#pragma once
#include <QString>

#include "framework/model/UFileExportOptions.h"

class TSqlWriter;

// The settings of the SQL destination: database type (the name the page
// shows, such as "SQL Server"), schema, table, mode and update key. Saved in
// the session section as DestDBType, DestSchema, DestTable, DestMode and
// DestUpdateKey.
class TSqlExportOptions : public TKeyedOptions<TSqlExportOptions, TFileExportOptions> {
    QUORLANE_CLASS(TSqlExportOptions)
public:
    static const TOptionKeys<TSqlExportOptions>& KeyTable();
    QString DBType;
    QString Schema;
    QString TableName;
    // "Insert", "Update", "Upsert"; any other text means Replace. A new
    // destination inserts; a loaded one holds the mode as a run reads it.
    QString Mode = QStringLiteral("Insert");
    QString UpdateKey;

    // Keeps the type and gives the table structure the database's date parser.
    void SetDBType(const QString& type);
    // The table structure's load mode for a mode text.
    static QString LoadModeOf(const QString& mode);

    void Assign(const TFileExportOptions& other) override;
    void CreateWriter() override;
    void ApplyToWriter() override;
    // A database type without a dialect, or no table name.
    void CheckOutputValues(const QString& destFile) const override;
    void SetItemName(const QString& name) override { TableName = name; }
    QString GetSettingsText() const override;
    QString GetDefaultExt() const override { return QStringLiteral("sql"); }

    TSqlWriter* SqlWriter() const;
};
