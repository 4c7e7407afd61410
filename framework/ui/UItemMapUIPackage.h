#pragma once
#include <memory>

#include "framework/ui/UUIPackage.h"

class QPushButton;
class QTableWidget;

// The column positions the item-map grid uses for its column controllers.
class TItemMapColumnConfig : public TObject {
    QUORLANE_CLASS(TItemMapColumnConfig)
public:
    int SourceColumn = 1;
    int StateColumn = 4;
    int ConvertedColumn = 5;
    int DestColumn = 2;
};

// The "Map Items" grid: 0 "Include", 1 "Source Item", 2 "Destination Item",
// 3 "Fields", 4 "Result" (hidden), 5 "Rows" (hidden).
class TItemMapUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TItemMapUIPackage)
public:
    TItemMapUIPackage() : FColumnConfig(std::make_unique<TItemMapColumnConfig>()) {}
    void Bind(QWidget* form) override;
    TItemMapColumnConfig& ColumnConfig() const { return *FColumnConfig; }
    QTableWidget* grdTables = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;

private:
    std::unique_ptr<TItemMapColumnConfig> FColumnConfig;
};
