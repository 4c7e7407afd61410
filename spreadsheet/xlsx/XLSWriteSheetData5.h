#pragma once
// Rows, cells and columns of one worksheet, handed to the element model one
// at a time from the sheet's cell store: nothing grows with the sheet.
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <functional>
#include <map>

// A number as cell text: the shortest form that reads back as the same
// double, "." as decimal separator; plain from 0.0001 to below 1E15, else the
// exponent form ("1E20", "1.5E-5").
QString XlsxWriterNumberText(double value);
// The same text as bytes at out, which holds XlsxNumberCharsMax; returns its end.
constexpr int XlsxNumberCharsMax = 48;
char* XlsxWriterNumberChars(double value, char* out);

class TXLSWriteSheetData {
public:
    TXLSWriteSheetData(TXc12DataWorksheet& sheet, TCT_SheetData& sheetData);
    ~TXLSWriteSheetData();
    TXLSWriteSheetData(const TXLSWriteSheetData&) = delete;
    TXLSWriteSheetData& operator=(const TXLSWriteSheetData&) = delete;

    void BindEvents();
    void WriteRow(TCT_Row& row, bool& more);
    void WriteCell(TCT_Cell& cell, bool& more);
    void WriteColumn(TCT_Col* col, bool& more);
    // Direct write: rows and cells pulled from the manager's write-cell event.
    void WriteEventRow(TCT_Row& row, bool& more);
    void WriteEventCell(TCT_Cell& cell, bool& more);
    // Direct write of all rows as bytes; cells it does not cover go through the element model.
    void WriteEventRows(TXpgWriteXML& writer);

    // The comments part of the sheet's comments; asRead: with what the read kept of the part.
    static QByteArray WriteComments(const TXc12Comments& comments, bool asRead);
    // One comment into its element, streamed.
    static void WriteComment(const TXc12Comments& comments, const TXc12Comment& c, TCT_Comment& e);

    // Set for a sheet that may take its cells from the write-cell event.
    TXc12Manager* Manager = nullptr;

    // Called after each row handed to the element model.
    std::function<void()> OnRowWritten;
    // The text of a formula held as tokens (held form, sheet index); it may raise.
    std::function<QString(const QByteArray&, int)> FormulaText;
    std::function<void(const QString&)> OnWarning;

private:
    void WriteFormula(const TXLSCellItem& item, TCT_Cell& cell);
    void FindSharedMasters();
    void FillEventCell(TCT_Cell& cell);
    bool PutEventCell(QByteArray& out);

    // Shared formulas that have exactly one master in the sheet: index -> area.
    struct TSharedArea {
        int Col, Row, Col1, Row1, Col2, Row2;
        int Masters;
    };
    std::map<int, TSharedArea> FShared;

    TXc12DataWorksheet& FSheet;
    TXLSCellMMU& FCells;
    TCT_SheetData& FSheetData;
    int FColumnIndex = 0;
    bool FPendingEventCell = false;  // a row's first cell, taken to number the row
    QByteArray FRowBytes;            // one row's bytes, reused
};
