#pragma once
// Reader of binary workbooks (.xlsb): a zip package whose workbook, worksheet,
// shared-string and style parts are sequences of binary records. Reads the
// sheet list, the date system, the number formats of the cell styles and the
// shared strings at load; each worksheet's cells when first asked for.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/xlsb/XLSBRecords.h"

class TOPC_XLSX;

enum class TXLSBCellKind : uint8_t { Number, SharedString, InlineString, Boolean, Error };

struct TXLSBCell {
    int32_t Row = 0;  // 0-based
    int32_t Col = 0;  // 0-based
    uint32_t Xf = 0;  // cell style: index into the cell formats
    TXLSBCellKind Kind = TXLSBCellKind::Number;
    double Number = 0;   // the number; 0/1 for a boolean; the error code
    int32_t String = 0;  // index into the shared strings or the sheet's own strings
};

// The non-blank cells of one worksheet, by row then column.
class TXLSBSheet {
public:
    static constexpr int MaxRow = 1048575;
    static constexpr int MaxCol = 16383;

    const TXLSBCell* Find(int row, int col) const;
    int LastRow() const { return FLastRow; }  // -1 without cells
    int LastCol() const { return FLastCol; }
    size_t CellCount() const { return FCells.size(); }
    const QString& OwnString(int index) const { return FStrings.at(index); }

    // Fills the sheet from a worksheet part; sharedCount bounds string indexes.
    void Parse(const QByteArray& bytes, const TXLSBPlace& place, int sharedCount);

private:
    void Add(TXLSBCell cell);
    bool ReadValue(TXLSBRecord& r, TXLSBCell& cell, int sharedCount);
    void SortCells();
    std::vector<TXLSBCell> FCells;
    QStringList FStrings;
    int FLastRow = -1;
    int FLastCol = -1;
};

struct TXLSBSheetInfo {
    QString Name;
    QString RelId;
    uint32_t State = 0;  // 0 visible, 1 hidden, 2 very hidden
    QString PartName;
};

class TXLSBWorkbook {
public:
    TXLSBWorkbook();
    ~TXLSBWorkbook();

    // Opens the package and reads the workbook, styles and shared strings.
    void LoadFromFile(const QString& fileName);
    // As LoadFromFile over bytes in memory; displayName names them in messages.
    void LoadFromBytes(const QByteArray& bytes, const QString& displayName);
    void Clear();

    // The worksheets in workbook order (chart and macro sheets are left out).
    int SheetCount() const { return int(FSheets.size()); }
    const TXLSBSheetInfo& SheetInfo(int index) const { return FSheets.at(size_t(index)); }
    // The cells of a worksheet, parsed at the first call.
    const TXLSBSheet& Sheet(int index);

    bool Date1904() const { return FDate1904; }
    int NumberFormatOf(uint32_t xf) const;       // the format id of a cell style, 0 when unknown
    QString FormatCode(int numberFormat) const;  // custom or built-in code; empty when unknown
    bool IsDateFormat(int numberFormat) const;

    // A cell as text: strings as they are, booleans TRUE/FALSE, errors their
    // text, numbers in their shortest round-trip form unless the cell's
    // number format shows a date or time, which gives the text the format shows.
    QString CellText(const TXLSBSheet& sheet, const TXLSBCell& cell) const;
    // A cell as a typed value: double, bool or string.
    QVariant CellVariant(const TXLSBSheet& sheet, const TXLSBCell& cell) const;

    const QString& DisplayName() const { return FDisplayName; }

    static QString NumberText(double value);
    static QString ErrorText(int code);
    static bool IsDateCode(const QString& code);

private:
    void Open();
    QByteArray PartBytes(const QString& type, QString& partName);
    void ReadWorkbook(const QByteArray& bytes, const TXLSBPlace& place);
    void ReadStyles(const QByteArray& bytes, const TXLSBPlace& place);
    void ReadSharedStrings(const QByteArray& bytes, const TXLSBPlace& place);
    QString DateText(double value, int numberFormat) const;

    QString FDisplayName;
    QByteArray FBytes;
    std::unique_ptr<QIODevice> FStream;
    std::unique_ptr<TOPC_XLSX> FPackage;
    std::vector<TXLSBSheetInfo> FSheets;
    std::vector<std::unique_ptr<TXLSBSheet>> FLoaded;
    std::vector<uint16_t> FXfFormats;
    std::vector<std::pair<int, QString>> FFormats;
    QStringList FShared;
    bool FDate1904 = false;
};
