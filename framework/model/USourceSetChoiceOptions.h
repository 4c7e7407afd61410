#pragma once
#include <QStringList>

#include <vector>

#include "framework/model/UDataConvertModel.h"
#include "platform/UFileNameBytes.h"

class TSourceOptions;

// How the items of a many-item source set are chosen (the folder source).
class TSourceSetChoiceOptions : public TDataConvertModel {
    QUORLANE_CLASS(TSourceSetChoiceOptions)
public:
    virtual QString FileToItemName(const QString& path) const { return path; }
    virtual QString ItemNameToFile(const QString& itemName) const { return itemName; }
    virtual QString GetFirstFile() const = 0;
    virtual int GetFileCount() const = 0;
    virtual void ConfigSourceOptions(TSourceOptions& sourceOptions, int index) = 0;
    virtual int IndexOfItem(const QString& itemName) const = 0;
    virtual const QStringList& GetItemNames() const = 0;
    virtual QString GetFolder() const = 0;
    virtual QString ItemDisplayName(const QString& itemName) const { return itemName; }
    virtual void MoveConvertedFiles(const QStringList& files) { Q_UNUSED(files); }
    // Before a run: the items no longer include the files (and folders) of
    // these identities, nor the bad-row files of other items, nor what runs
    // leave beside the files written (locks, temporary files, backups).
    virtual void LeaveOutRunFiles(const std::vector<FileNameBytes::TFileId>& ids, const QStringList& written) {
        Q_UNUSED(ids);
        Q_UNUSED(written);
    }
};
