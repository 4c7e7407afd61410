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
class TItemMapSourceColumnOptions : public TKeyedOptions<TItemMapSourceColumnOptions, TDataConvertModel> {
    QUORLANE_CLASS(TItemMapSourceColumnOptions)
public:
    static const TOptionKeys<TItemMapSourceColumnOptions>& KeyTable();
    TItemMapItems* Items = nullptr;          // owned by the item map options
    TSourceSetOptions* SourceSet = nullptr;  // not owned
    bool IncludeAllSourceItems = false;

    // The source item of every entry, in order, whatever its Selected flag.
    QStringList GetSelectedItems() const;
    // Replaces the entries with one selected entry per name.
    void SetSelectedItems(const QStringList& names);
};
