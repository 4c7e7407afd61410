#pragma once
// Reads an XLSX (or XLSM) package into the workbook model: styles, shared
// strings, the workbook part and every worksheet's cells, rows, columns,
// merged cells and hyperlinks. Sheet data is streamed row by row straight
// into the cell stores.
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <map>
#include <memory>

// One shared formula of the sheet being read: its master cell, the area it
// covers and the master's formula text.
class TXLSSharedFormula {
public:
    int MasterCol = 0, MasterRow = 0;
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
    QString Formula;
    bool Covers(int col, int row) const { return col >= Col1 && col <= Col2 && row >= Row1 && row <= Row2; }
};

// The sheet's shared formulas by their index (si). Kept by index, not in a
// list padded up to it, so that a file naming a huge index costs one entry.
class TXLSSharedFormulaList {
public:
    // Keeps the master under si; a later master with the same si replaces it.
    // The area is normalised; without one it is the master's cell.
    TXLSSharedFormula& Add(uint32_t si, int masterRow, int masterCol, const QString& formula, bool hasArea, int col1,
                           int row1, int col2, int row2);
    // The shared formula under si, nullptr when none was kept.
    const TXLSSharedFormula* GetItems(uint32_t si) const;
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::map<uint32_t, TXLSSharedFormula> FItems;
};

// Warning codes of the reader.
enum : int { xrwParser = 2001, xrwStyleIndex = 2002, xrwStringIndex = 2003, xrwSkippedSheet = 2004, xrwPackage = 2005 };

class TXLSReadXLSX {
public:
    explicit TXLSReadXLSX(TXc12Manager& manager);
    ~TXLSReadXLSX();
    TXLSReadXLSX(const TXLSReadXLSX&) = delete;
    TXLSReadXLSX& operator=(const TXLSReadXLSX&) = delete;

    // Reads the whole package; the model is expected empty. Failures raise
    // Exception naming the file and the part. With keepOpen the package stays
    // open for ReadSheetCells.
    void Read(const QByteArray& bytes, const QString& displayName, bool keepOpen = false);
    // The same from a seekable device (a file), which is not read whole.
    void Read(std::unique_ptr<QIODevice> device, const QString& displayName, bool keepOpen = false);
    // Direct read of a package Read kept open: hands the cells of the worksheet
    // of that sheet index to the manager's read-cell event once more.
    void ReadSheetCells(int sheetIndex);

    // Warnings with their codes; unset, they go to the manager's error manager.
    std::function<void(int code, const QString& text)> OnWarning;

    // Serial number of an ISO 8601 date, time or date-time in the given date
    // system; false for a text that is none of them.
    static bool IsoToSerial(const QString& text, bool date1904, double& serial);
    // Moves the relative A1 references of a formula by the given offsets;
    // references moved off the sheet become #REF!.
    static QString ShiftFormula(const QString& formula, int dCol, int dRow);

private:
    struct TFormulaArea {
        int Col1, Row1, Col2, Row2, AnchorCol, AnchorRow;
        bool DataTable;
    };

    void Warn(int code, const QString& text);
    void ReadPackage(const std::function<void()>& open, const QString& displayName, bool keepOpen);
    void ReadStyles(const TXLSXReadStyles& styles);
    // The cell formats of one list; the count of indexes that name no entry.
    int ReadXFs(TXc12XFs& list, const std::vector<TXLSXReadXF>& items, TXc12XFs* styleXFs);
    void ReadDxfs(const TXLSXReadStyles& styles);
    void ReadTableStyles(const TXLSXReadStyles& styles);
    void ReadString(const TXLSXReadString& s);
    void ReadSheets(const QString& displayName);
    // An external link into the workbook's links; one that can not be read is kept as read.
    void ReadExternalLink(const TXLSXReadWorkbook::TExternalLink& link, const QString& displayName);
    // The worksheets and chart sheets into the model, other sheets skipped; their count.
    int AddSheets(const TXLSXReadWorkbook& wb, const QString& displayName);
    void ReadDefinedNames(const TXLSXReadWorkbook& wb);
    // The current sheet: its cells, rows, columns and parts, or a chart sheet's or dialog sheet's root.
    void ReadSheet();
    void ReadRow(const TXLSXReadRow& r);
    void ReadCol(const TXLSXReadCol& c);
    void ReadHyperlink(const TXLSXReadHyperlink& h);
    // The direct read's events of the current sheet's cells.
    void DirectCellEvents(TXLSXSheetEvents& ev);
    // Reads the current sheet's worksheet part with the events, then runs
    // `then`; failures of both name the sheet. A sheet whose read-cell handler
    // asked to skip the rest ends there, without `then`.
    void ReadSheetData(TXLSXSheetEvents& ev, const std::function<void()>& then = {});
    void WarnBadStyles();
    void ReadCell(const TXLSXReadCell& c);
    // Moves the filter, sort, rule, validation, table and comment elements and
    // parts kept with the sheet into its holders.
    void ReadSheetParts(TXc12DataWorksheet& sheet);
    // The drawing below a chart sheet or dialog sheet becomes the sheet's drawing document.
    void ReadSheetRootDrawing(TXc12DataWorksheet& sheet);
    // Direct read: the cell goes to the manager's read-cell event instead.
    void ReadCellEvent(const TXLSXReadCell& c);
    QString EventFormulaText(const TXLSXReadCell& c);
    void StoreFormula(const TXLSXReadCell& c, int xf);
    void SetCachedResult(const TXLSXReadCell& c);
    [[noreturn]] void BadSharedString(const TXLSXReadCell& c);
    int CellXF(uint32_t s);
    TXc12Font* RunFont(const TXLSXReadFont& f);
    double Number(const QString& text) const;

    TXc12Manager& FManager;
    std::unique_ptr<TXLSXPackageReader> FPackage;
    TXc12DataWorksheet* FSheet = nullptr;
    TXLSSharedFormulaList FSharedFormulas;
    std::vector<TFormulaArea> FFormulaAreas;
    // Direct read: each shared string's text, decoded at its first use.
    std::vector<QString> FSharedTexts;
    int FBadStyles = 0;
    QString FPart;
};
