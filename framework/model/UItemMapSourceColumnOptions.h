#pragma once
#include <QStringList>
#include <memory>
#include <vector>

#include "framework/model/UDataConvertModel.h"
#include "framework/model/UItemMapItem.h"

class TSourceSetOptions;
class TDestSetOptions;

using TItemMapItems = std::vector<std::unique_ptr<TItemMapItem>>;

// The options of the item map's source-item column.
class TItemMapSourceColumnOptions : public TDataConvertModel {
    QUORLANE_CLASS(TItemMapSourceColumnOptions)
public:
    TItemMapItems* Items = nullptr;           // owned by the item map options
    TSourceSetOptions* SourceSet = nullptr;   // not owned
    bool IncludeAllSourceItems = false;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;

    // The source item of every entry, in order, whatever its Selected flag.
    QStringList GetSelectedItems() const;
    // Replaces the entries with one selected entry per name.
    void SetSelectedItems(const QStringList& names);
};
