#pragma once
#include "framework/ui/UDataConvertView.h"

class TConvertRowsSelectUIPackage;
class QComboBox;
class QLabel;
class QSpinBox;

// The combo box "All"/"Part" shows the window edits for "Part".
class TConvertRowsSelectView : public TDataConvertView {
    QUORLANE_CLASS(TConvertRowsSelectView)
public:
    explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);
    void ShowWindowEdits(bool show);

    QComboBox* cbbConvertRows;
    QSpinBox* edtConvertRows;
    QSpinBox* edtSkipRows;
    QLabel* lblSkipRows;
};
