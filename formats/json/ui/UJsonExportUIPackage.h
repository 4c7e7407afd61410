#pragma once
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLineEdit;

// The controls of the JSON part of a destination page: the layout and the
// array name (hidden and disabled on the page of a set of files).
class TJsonExportUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TJsonExportUIPackage)
public:
    void Bind(QWidget* form) override;
    QComboBox* cbbJsonFormat = nullptr;
    QLineEdit* edtArrayName = nullptr;
};
