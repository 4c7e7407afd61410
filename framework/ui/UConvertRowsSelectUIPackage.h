#pragma once
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLabel;
class QSpinBox;

// Rows to convert: all, or a window with a skip count.
class TConvertRowsSelectUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TConvertRowsSelectUIPackage)
public:
    void Bind(QWidget* form) override;
    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblSkipRows = nullptr;
};

// Errors to allow and the run's log file.
class TConvertMiscUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TConvertMiscUIPackage)
public:
    void Bind(QWidget* form) override;
    QSpinBox* edtErrorsToAllow = nullptr;
    class TFileNameEdit* edtLogFile = nullptr;
};
