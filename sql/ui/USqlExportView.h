#pragma once
#include <QString>

#include "framework/ui/UDataConvertView.h"

class QTableWidget;
class TSqlExportUIPackage;

// The SQL settings of a destination page: database type, table, mode and the
// key of update and upsert statements. A value whose control the page lacks
// is kept as a text of the view.
class TSqlExportView : public TDataConvertView {
    QUORLANE_CLASS(TSqlExportView)
public:
    explicit TSqlExportView(TSqlExportUIPackage& package);

    bool Validate() override;
    QString GetDBType() const;
    void SetDBType(const QString& type);
    QString GetTableName() const;
    // Also empties the key list and selects "Insert".
    void SetTableName(const QString& name);
    QString GetMode() const;
    void SetMode(const QString& mode);
    QString GetUpdateKey() const;
    void SetUpdateKey(const QString& key);

    // The user's choices: the mode list follows the database type; the key
    // controls show for update and upsert.
    void DBTypeChange(QObject* sender);
    void ModeChange();
    // Access and DBF have no upsert.
    void UpdateModeItems();

    // The column grid of the page (the field map), when there is one.
    QTableWidget* Grid() const;
    // The key is chosen from the destination columns when the page's grid
    // does not let the user rename them.
    bool KeyFromList() const;

private:
    bool KeyMode() const;
    void ShowKeyControls(bool show);
    void FillKeyList();
    TSqlExportUIPackage& FPackage;
    QString FTableName, FMode = QStringLiteral("insert"), FUpdateKey;
};
