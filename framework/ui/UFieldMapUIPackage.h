#pragma once
#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QPushButton;
class QTableWidget;

// The column mapping grid of a destination page. Columns: 0 "Include",
// 1 "Source Column", 2 "Destination Column", 3 "Date Format", 4 "NullIf" and,
// on some pages, 5 "IsNumeric".
class TFieldMapUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TFieldMapUIPackage)
public:
    void Bind(QWidget* form) override;
    QCheckBox* cbMapColumns = nullptr;  // only on the pages of file sets
    QTableWidget* grdFields = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
};
