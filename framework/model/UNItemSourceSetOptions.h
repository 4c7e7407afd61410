/*
 * Declares a source set that stands for several items but works with the one source options object
 * of its base. The set type is given at construction and tells many-to-one from many-to-many.
 * AfterConstruction then creates the choice options, which the storage, counting and lookup
 * methods use without a null check, so it has to run before them.
 */
#pragma once
#include <memory>

#include "framework/model/USourceSetChoiceOptions.h"
#include "framework/model/USourceSetOptions.h"

// The source side of a many-item conversion: the items of a folder.
class TNItemSourceSetOptions : public TSourceSetOptions {
    QUORLANE_CLASS(TNItemSourceSetOptions)
public:
    TNItemSourceSetOptions(QString sourceType, QString setType)
        : TSourceSetOptions(std::move(sourceType)), FSetType(std::move(setType)) {}
    void AfterConstruction() override;

    const QString& SetType() const { return FSetType; }
    TSourceSetChoiceOptions* ChoiceOptions() const { return FChoiceOptions.get(); }

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    QList<TSessionKey> SessionKeys() const override;
    void AfterLoad() override;
    void AfterConvert(const QStringList& convertedItems) override;
    void SelectItem(int n) override;
    int ItemCount() const override;
    QString GetSourceText() const override;

    // The many-to-many map takes a negative result to mean that the name is not in the set.
    int IndexOfItem(const QString& name) const;
    const QStringList& GetItemNames() const;
    QString ItemDisplayName(const QString& name) const;

private:
    QString FSetType;
    std::unique_ptr<TSourceSetChoiceOptions> FChoiceOptions;
};
