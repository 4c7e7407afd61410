#pragma once
#include "framework/model/UDataConvertModel.h"
#include "framework/model/UReferableItems.h"

class TDestOptions;

// Where the outputs of a many-to-many run go, one output per item.
class TDestSetContainOptions : public TDataConvertModel {
    QUORLANE_CLASS(TDestSetContainOptions)
public:
    // Before an item runs: writes its output name, encoding and export settings
    // into the item's destination options.
    virtual void ConfigItem(TDestOptions& destOptions, const TReferableItems& items) = 0;
    virtual bool CheckItemName(const QString& name) const {
        Q_UNUSED(name);
        return false;
    }
    virtual QString GetFolder() const = 0;
    // The folder was not given and is the source folder (a session of an
    // older version); the items then keep clear of the files already in it.
    virtual bool FolderFromSourceFolder() const { return false; }
    // The name with every "\" and "/" replaced by "_".
    virtual QString ItemFileName(const QString& name) const;
};
