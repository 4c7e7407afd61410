#pragma once
// The cells of a worksheet: sheetData streams its rows through one reused row,
// the row its cells through one reused cell.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "spreadsheet/sml/SmlElements.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// Ordinal of the cell type n (number), the unset cell type.
constexpr uint8_t kCellTypeNumber = 1;

// c: one cell. Its value travels as the text found in the file.
class TCT_Cell : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_Cell)
public:
    explicit TCT_Cell(TXPGDocBase* owner);
    ~TCT_Cell() override;
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_Cell& source);

    enum { aR, aS, aT, aCm, aVm, aPh };
    QString R;
    uint32_t S = 0;
    uint8_t T = kCellTypeNumber;
    uint32_t Cm = 0;
    uint32_t Vm = 0;
    bool Ph = false;
    std::unique_ptr<TCT_CellFormula> F;
    QString V;
    bool VPresent = false;
    QString VSpace;  // xml:space of the value element, when it had one
    std::unique_ptr<TCT_Rst> Is;
};

// row: one row of sheetData; its cells pass through OnReadCell and OnWriteCell.
class TCT_Row : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_Row)
public:
    explicit TCT_Row(TXPGDocBase* owner);
    ~TCT_Row() override;
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void AfterElement() override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_Row& source);

    enum {
        aR,
        aSpans,
        aS,
        aCustomFormat,
        aHt,
        aHidden,
        aCustomHeight,
        aOutlineLevel,
        aCollapsed,
        aThickTop,
        aThickBot,
        aPh
    };
    uint32_t R = 0;
    QStringList Spans;
    uint32_t S = 0;
    bool CustomFormat = false;
    double Ht = 0.0;
    bool Hidden = false;
    bool CustomHeight = false;
    uint32_t OutlineLevel = 0;
    bool Collapsed = false;
    bool ThickTop = false;
    bool ThickBot = false;
    bool Ph = false;

    std::unique_ptr<TCT_Cell> Cell;
    std::unique_ptr<TCT_ExtensionList> ExtLst;
    // After each cell read, with the reused cell (cleared right after).
    std::function<void(TCT_Cell& cell)> OnReadCell;
    // Fills the cleared cell and sets more to true, or leaves more false after the row's last cell.
    std::function<void(TCT_Cell& cell, bool& more)> OnWriteCell;
};

// sheetData: always written, also without rows.
class TCT_SheetData : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_SheetData)
public:
    explicit TCT_SheetData(TXPGDocBase* owner);
    ~TCT_SheetData() override;
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void AfterElement() override;
    void WriteAttributes(TXpgWriteXML& writer) override { WriteKeptAttributes(writer); }
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_SheetData& source);

    std::unique_ptr<TCT_Row> Row;
    std::function<void(TCT_Row& row)> OnReadRow;
    // Fills the row and sets more to true, or leaves more false after the last row.
    std::function<void(TCT_Row& row, bool& more)> OnWriteRow;
    // When set, writes all rows itself in place of OnWriteRow.
    std::function<void(TXpgWriteXML& writer)> OnWriteRows;
};
