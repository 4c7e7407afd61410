#pragma once
#include <memory>

#include "framework/ui/UUIPackage.h"

class TConvertTypeOptions;

// The eight area bundles of a conversion's pages, made for its convert type.
class TConvertUIPackage : public TUIPackage {
    QUORLANE_CLASS(TConvertUIPackage)
public:
    explicit TConvertUIPackage(TConvertTypeOptions* options) : FOptions(options) {}
    ~TConvertUIPackage() override;
    // Makes the eight parts for the convert type.
    void AfterConstruction() override;
    // Binds all eight parts on one form (wizards bind each on its own page).
    void Bind(QWidget* form) override;

    TPartUIPackage* SourcePart() const { return FSource.get(); }
    TPartUIPackage* DestPart() const { return FDest.get(); }
    TPartUIPackage* ItemMapPart() const { return FItemMap.get(); }
    TPartUIPackage* FieldMapPart() const { return FFieldMap.get(); }
    TPartUIPackage* PreviewPart() const { return FPreview.get(); }
    TPartUIPackage* RowsSelectPart() const { return FRowsSelect.get(); }
    TPartUIPackage* ExecutePart() const { return FExecute.get(); }
    TPartUIPackage* MiscPart() const { return FMisc.get(); }
    TConvertTypeOptions* ConvertTypeOptions() const { return FOptions; }

private:
    TConvertTypeOptions* FOptions;
    std::unique_ptr<TPartUIPackage> FSource, FDest, FItemMap, FFieldMap, FPreview, FRowsSelect, FExecute, FMisc;
};
