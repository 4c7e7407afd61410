#pragma once
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The controls of the SQL part of a destination page. Only the database type
// is required; the page of a set of files has no table, mode or key controls.
class TSqlExportUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TSqlExportUIPackage)
public:
    void Bind(QWidget* form) override;
    QComboBox* cbbDBType = nullptr;
    QLineEdit* edtTable = nullptr;
    QComboBox* cbbMode = nullptr;
    QLabel* lblUpdateKey = nullptr;
    QLineEdit* edtUpdateKey = nullptr;
    QComboBox* cbbUpdateKey = nullptr;
    // The column grid, when the bound form holds it; else the view finds it
    // on the page around the form.
    QTableWidget* grdFields = nullptr;
};
