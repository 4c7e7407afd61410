#pragma once
#include "framework/ui/UDataConvertController.h"

class QLabel;
class TFileNameEdit;
class TTxtFileChoiceOptions;
class TTxtFileChoiceUIPackage;

// The file edit and its size label; the edit may be missing on set pages.
class TTxtFileChoiceView : public TDataConvertView {
    QUORLANE_CLASS(TTxtFileChoiceView)
public:
    explicit TTxtFileChoiceView(TTxtFileChoiceUIPackage& package);
    bool Validate() override;
    QString FileName() const;
    void SetFileName(const QString& name);
    // True for a file that exists and is not empty; otherwise says why.
    bool CheckFile(const QString& name);

private:
    TFileNameEdit* FFileEdit;
    QLabel* FSizeLabel;
};

class TTxtFileChoiceController : public TDataConvertController {
    QUORLANE_CLASS(TTxtFileChoiceController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    void SetSourceFile(const QString& fileName);
    TTxtFileChoiceView* FileChoiceView() const { return FFileView; }

private:
    TTxtFileChoiceOptions* FFileOptions = nullptr;
    TTxtFileChoiceView* FFileView = nullptr;
};
