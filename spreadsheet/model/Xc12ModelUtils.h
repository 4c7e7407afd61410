#pragma once
// Small shared services of the workbook model: the enumerations the cell and
// style models share, the colour record with its palette, the cell-area record,
// A1 references, cell error texts and the self-numbering object list.
//
// These live in their own namespace so that the model can later take them from
// the package layer by replacing this header with aliases.
#include "common/src/base/UException.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Xc12ModelUtils {

enum TExcelVersion : uint8_t {
    xvNone,
    xvExcelUnknown,
    xvExcel21,
    xvExcel30,
    xvExcel40,
    xvExcel50,
    xvExcel97,
    xvExcel2007
};

enum TXLSCellType : uint8_t {
    xctNone,
    xctBlank,
    xctBoolean,
    xctError,
    xctString,
    xctFloat,
    xctFloatFormula,
    xctStringFormula,
    xctBooleanFormula,
    xctErrorFormula
};

// The modern errors (#GETTING_DATA and beyond) are kept as their own values.
enum TXc12CellError : uint8_t {
    errUnknown,
    errNull,
    errDiv0,
    errValue,
    errRef,
    errName,
    errNum,
    errNA,
    errGettingData,
    errSpill,
    errCalc,
    errField,
    errBlocked,
    errConnect,
    errBusy,
    errUnknownFunction,
    errExternal
};
constexpr int Xc12CellErrorCount = 17;

enum TXc12ClrSchemeColor : uint8_t {
    cscLt1,
    cscDk1,
    cscLt2,
    cscDk2,
    cscAccent1,
    cscAccent2,
    cscAccent3,
    cscAccent4,
    cscAccent5,
    cscAccent6,
    cscHLink,
    cscFolHLink,
    cscExtList
};

enum TXLSProgressType : uint8_t {
    xptReadFile,
    xptWriteFile,
    xptCompileFormulas,
    xptCalculateFormulas,
    xptExport,
    xptSortCells
};
enum TXLSProgressState : uint8_t { xpsBegin, xpsWork, xpsEnd };

// Raises the library's plain exception.
[[noreturn]] void RaiseXc12(const QString& message);

// Colour record: Value is the cached colour with red in the low byte.
struct TXc12Color {
    uint32_t Value = 0;
    double Tint = 0.0;
    uint8_t Kind = 0;  // 0 automatic, 1 indexed, 2 RGB, 3 theme, 4 none
    uint8_t Index = 0;
    uint32_t ARGB = 0;
};

extern const uint32_t Xc12IndexedPalette[66];
extern const uint32_t Xc12ThemeColors[13];

uint32_t Xc12ColorToRGB(const TXc12Color& color);
void MakeXc12ColorAuto(TXc12Color& color, uint32_t value);
void MakeXc12ColorIndexed(TXc12Color& color, int index);
void MakeXc12ColorRGB(TXc12Color& color, uint32_t argb);
void MakeXc12ColorTheme(TXc12Color& color, int index, double tint);
bool Xc12ColorEqual(const TXc12Color& a, const TXc12Color& b);
void RGBToHSL(uint32_t color, uint8_t& h, uint8_t& l, uint8_t& s);
uint32_t HSLToRGB(uint8_t h, uint8_t l, uint8_t s);

// Cell area record, 0-based, all -1 for none.
struct TXLSCellArea {
    int32_t Row1 = -1;
    int32_t Row2 = -1;
    int32_t Col1 = -1;
    int32_t Col2 = -1;
};

constexpr int32_t XLSMaxCol = 16383;
constexpr int32_t XLSMaxRow = 1048575;

TXLSCellArea MakeCellArea(int col1, int row1, int col2, int row2);
TXLSCellArea MakeCellAreaFromCell(int col, int row);
void ClearCellArea(TXLSCellArea& area);
bool IsCellAreaValid(const TXLSCellArea& area);
bool IsValidColRow(int col, int row);

bool RefStrToColRow(const QString& text, int& col, int& row);
bool ColStrToCol(const QString& text, int& col);
bool RowStrToRow(const QString& text, int& row);
bool AreaStrToColRows(const QString& text, int& col1, int& row1, int& col2, int& row2);
TXLSCellArea AreaStrToCellArea(const QString& text);
QString ColToRefStr(int col);
QString ColRowToRefStr(int col, int row);
QString ColRowsToRefStr(int col1, int row1, int col2, int row2);
QString CellAreaToRefStr(const TXLSCellArea& area);

TXc12CellError ErrorTextToCellError(const QString& text);
QString CellErrorToErrorText(int value);

// Object that knows its position in its owning list.
class TIndexObject {
public:
    virtual ~TIndexObject() = default;
    int32_t Index = 0;
};

// Owning list that keeps Index of its items equal to their positions.
template <class T>
class TIndexObjectList {
public:
    virtual ~TIndexObjectList() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    T* GetItems(int index) const {
        CheckIndex(index);
        return FItems[static_cast<size_t>(index)].get();
    }
    T* operator[](int index) const { return GetItems(index); }

    // Appends an item and sets its Index.
    T* AddItem(std::unique_ptr<T> item) {
        item->Index = Count();
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    T* InsertItem(int position, std::unique_ptr<T> item) {
        if (position < 0 || position > Count())
            RaiseXc12(QStringLiteral("Index out of range"));
        T* raw = item.get();
        FItems.insert(FItems.begin() + position, std::move(item));
        Reindex();
        return raw;
    }
    void Delete(int index) {
        CheckIndex(index);
        FItems.erase(FItems.begin() + index);
        Reindex();
    }
    std::unique_ptr<T> Extract(int index) {
        CheckIndex(index);
        std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        Reindex();
        return item;
    }
    void ClearItems() { FItems.clear(); }
    void Reindex() { Renumber(0); }
    void Renumber(int from) {
        for (int i = from < 0 ? 0 : from; i < Count(); ++i)
            if (FItems[static_cast<size_t>(i)])
                FItems[static_cast<size_t>(i)]->Index = i;
    }

protected:
    void CheckIndex(int index) const {
        if (index < 0 || index >= Count())
            RaiseXc12(QStringLiteral("Index out of range"));
    }
    std::vector<std::unique_ptr<T>> FItems;
};

}  // namespace Xc12ModelUtils

using namespace Xc12ModelUtils;
