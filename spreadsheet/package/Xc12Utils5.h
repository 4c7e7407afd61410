#pragma once
// Small shared services of the workbook model: the enumerations the cell and
// style models share, the colour record with its palette and theme conversions,
// the cell-area record, "A1" references and cell error texts.
#include "common/src/base/UException.h"

#include <QString>
#include <cstdint>

// Raises the library's plain exception (Exception).
[[noreturn]] void RaiseXc12(const QString& message);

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

enum TXc12IndexColor : uint8_t {
    xc0,
    xc1,
    xc2,
    xc3,
    xc4,
    xc5,
    xc6,
    xc7,
    xcBlack,
    xcWhite,
    xcRed,
    xcBrightGreen,
    xcBlue,
    xcYellow,
    xcPink,
    xcTurquoise,
    xcDarkRed,
    xcGreen,
    xcDarkBlue,
    xcBrownGreen,
    xcViolet,
    xcBlueGreen,
    xcGray25,
    xcGray50,
    xc24,
    xc25,
    xc26,
    xc27,
    xc28,
    xc29,
    xc30,
    xc31,
    xc32,
    xc33,
    xc34,
    xc35,
    xc36,
    xc37,
    xc38,
    xc39,
    xcSky,
    xcPaleTurquois,
    xcPaleGreen,
    xcLightYellow,
    xcPaleSky,
    xcRose,
    xcLilac,
    xcLightBrown,
    xcDarkSky,
    xcDarkTurquois,
    xcGrass,
    xcGold,
    xcLightOrange,
    xcOrange,
    xcDarkBlueGray,
    xcGray40,
    xcDarkGreenGray,
    xcEmerald,
    xcDarkGreen,
    xcOlive,
    xcBrown,
    xcCherry,
    xcIndigo,
    xcGray80,
    xcAutomatic
};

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

// Colour record.
struct TXc12Color {
    uint32_t Value = 0;  // the cached colour, red in the low byte, then green, blue
    double Tint = 0.0;
    uint8_t Kind = 0;  // 0 automatic, 1 indexed, 2 RGB, 3 theme, 4 none
    uint8_t Index = 0;
    uint32_t ARGB = 0;  // alpha, red, green, blue from the high byte down
};

extern const uint32_t Xc12IndexedPalette[66];
extern const uint32_t Xc12ThemeColors[13];

uint32_t Xc12ColorToRGB(const TXc12Color& color);
void MakeXc12ColorAuto(TXc12Color& color, uint32_t value);
void MakeXc12ColorIndexed(TXc12Color& color, int index);
void MakeXc12ColorRGB(TXc12Color& color, uint32_t argb);
void MakeXc12ColorTheme(TXc12Color& color, int index, double tint);
bool Xc12ColorEqual(const TXc12Color& a, const TXc12Color& b);
int64_t Xc12ColorHash(const TXc12Color& color);

struct THSL {
    uint8_t H = 0, L = 0, S = 0;
};
THSL RGBToHSL(uint32_t color);
uint32_t HSLToRGB(uint8_t h, uint8_t l, uint8_t s);

// A rectangle of cells, 0-based; all -1 for none.
struct TXLSCellArea {
    int32_t Row1 = -1;
    int32_t Row2 = -1;
    int32_t Col1 = -1;
    int32_t Col2 = -1;
};

constexpr int32_t XLSMaxCol = 16383;
constexpr int32_t XLSMaxRow = 1048575;

void ClearCellArea(TXLSCellArea& area);
void SetCellAreaCell(TXLSCellArea& area, int col, int row);
void SetCellArea(TXLSCellArea& area, int col1, int row1, int col2, int row2);
TXLSCellArea MakeCellAreaFromCell(int col, int row);
TXLSCellArea MakeCellArea(int col1, int row1, int col2, int row2);
bool IsCellAreaValid(const TXLSCellArea& area);
bool IsValidColRow(int col, int row);
bool IsValidArea(int col1, int row1, int col2, int row2);

bool RefStrToColRow(const QString& text, int& col, int& row);
bool RefStrToColRowAbs(const QString& text, int& col, int& row, bool& absCol, bool& absRow);
bool ColStrToCol(const QString& text, int& col);
bool RowStrToRow(const QString& text, int& row);
// An area ("B2:C5", "A:C", "3:5") or a single cell, after a sheet name and '!'.
bool AreaStrToColRows(const QString& text, int& col1, int& row1, int& col2, int& row2);
bool AreaStrToColRowsAbs(const QString& text, int& col1, int& row1, int& col2, int& row2, bool& absCol1, bool& absRow1,
                         bool& absCol2, bool& absRow2);
// The area of a text as AreaStrToColRows reads it; all -1 when it reads none.
TXLSCellArea AreaStrToCellArea(const QString& text);

QString ColToRefStr(int col);
QString ColRowToRefStr(int col, int row);
QString ColRowToRefStrAbs(int col, int row, bool absCol, bool absRow);
QString ColRowsToRefStr(int col1, int row1, int col2, int row2);
QString ColRowsToRefStrAbs(int col1, int row1, int col2, int row2, bool absCol1, bool absRow1, bool absCol2,
                           bool absRow2);
// Bit 15 of a column and bit 31 of a row mark that part absolute.
QString ColRowsToRefStrPacked(int col1, int row1, int col2, int row2);
QString CellAreaToRefStr(const TXLSCellArea& area);

// errUnknown for a text that is no error's.
TXc12CellError ErrorTextToCellError(const QString& text);
// "_ERROR_ERROR_" for errUnknown and values beyond the errors.
QString CellErrorToErrorText(int value);

uint8_t TokenToRefClass(uint8_t id);
