#pragma once
#include <memory>

#include "framework/ui/USourceController.h"

class TTxtFileChoiceController;
class TTxtParseController;
class TTxtSourceOptions;

// The delimited text source page: choosing a file names the source, resets
// the parse settings, detects them and loads the preview.
class TTxtSourceController : public TSourceController {
    QUORLANE_CLASS(TTxtSourceController)
public:
    TTxtSourceController();
    ~TTxtSourceController() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void SetSetType(const QString& setType) override;
    void SetSourceFile(const QString& fileName) override;
    void FileChosen();

    TTxtFileChoiceController& FileChoiceController() const { return *FFileChoice; }
    TTxtParseController& ParseController() const { return *FParse; }
    TTxtSourceOptions* TxtSourceOptions() const { return FTxtOptions; }

private:
    std::unique_ptr<TTxtFileChoiceController> FFileChoice;
    std::unique_ptr<TTxtParseController> FParse;
    TTxtSourceOptions* FTxtOptions = nullptr;
};
