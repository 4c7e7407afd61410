#pragma once
#include <memory>

#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TFileNameEdit;

// The file of a delimited text source.
class TTxtFileChoiceUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TTxtFileChoiceUIPackage)
public:
    void Bind(QWidget* form) override { BindControls(form, true); }
    // Required controls for one-to-one; optional ones (and the set label) otherwise.
    void BindControls(QWidget* form, bool required);
    TFileNameEdit* edtDataFile = nullptr;
    QLabel* lblFileSize = nullptr;
    QLabel* lblDataFile = nullptr;
};

// How the delimited text is read, with the preview of its first lines.
class TTxtParseUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TTxtParseUIPackage)
public:
    void Bind(QWidget* form) override;
    QPlainTextEdit* edtFileData = nullptr;
    QComboBox* cbbDelimiter = nullptr;
    QComboBox* cbbQuote = nullptr;
    QComboBox* cbbEncoding = nullptr;
    QSpinBox* edtStartRow = nullptr;
    QCheckBox* chkHeader = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    QLabel* lblFieldCount = nullptr;
    QSpinBox* edtFieldCount = nullptr;
    QPushButton* btnDelimiterCustom = nullptr;
    QPushButton* btnQuoteCustom = nullptr;
};

// The source page of delimited text: file choice and parse parts.
class TTxtSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TTxtSourceUIPackage)
public:
    TTxtSourceUIPackage();
    ~TTxtSourceUIPackage() override;
    void Bind(QWidget* form) override;
    TTxtFileChoiceUIPackage& FileChoice() const { return *FFileChoice; }
    TTxtParseUIPackage& Parse() const { return *FParse; }

private:
    std::unique_ptr<TTxtFileChoiceUIPackage> FFileChoice;
    std::unique_ptr<TTxtParseUIPackage> FParse;
};
