#pragma once
#include "framework/ui/UUIPackage.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The convert page's progress bar, labels and output memo.
class TOutputUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TOutputUIPackage)
public:
    void Bind(QWidget* form) override;
    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
};

// The execute area: the output part and the view button.
class TConvertExecuteUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TConvertExecuteUIPackage)
public:
    TConvertExecuteUIPackage();
    ~TConvertExecuteUIPackage() override;
    void Bind(QWidget* form) override;
    // "View Last" on the page of many items.
    void SetViewButtonCaption();

    TOutputUIPackage& Output() const { return *FOutput; }
    QPushButton* btnView = nullptr;

private:
    std::unique_ptr<TOutputUIPackage> FOutput;
};
