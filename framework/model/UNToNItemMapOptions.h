#pragma once
#include <memory>

#include "framework/model/UItemMapDestColumnOptions.h"
#include "framework/model/UItemMapOptions.h"
#include "framework/model/UItemMapSourceColumnOptions.h"

class TConvertTypeOptions;

// Many to many: every selected source item becomes its own output. The items
// and their source and destination columns; only the column options' keys
// are stored.
class TNToNItemMapOptions : public TItemMapOptions {
    QUORLANE_CLASS(TNToNItemMapOptions)
public:
    // Asks the session object factory for the two column options.
    explicit TNToNItemMapOptions(const TConvertTypeOptions& options);
    ~TNToNItemMapOptions() override;

    TItemMapItems& Items() { return FItems; }
    TItemMapSourceColumnOptions* SourceColumnOptions() const { return FSourceColumnOptions.get(); }
    TItemMapDestColumnOptions* DestColumnOptions() const { return FDestColumnOptions.get(); }

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void SetSourceSet(TSourceSetOptions* set) override;
    void SetDestSet(TDestSetOptions* set) override;
    // The number of selected entries.
    int ItemCount() const override;
    void SelectItem(int n) override;
    void AfterConvertOne(int n) override;

    // Position in Items of the n-th selected entry.
    int GetOriginIndex(int n) const;
    QString GetSourceItem(int index) const;
    QString GetDestItem(int index) const;
    void SetDestItem(int index, const QString& name);

private:
    TItemMapItems FItems;
    std::unique_ptr<TItemMapSourceColumnOptions> FSourceColumnOptions;
    std::unique_ptr<TItemMapDestColumnOptions> FDestColumnOptions;
};
