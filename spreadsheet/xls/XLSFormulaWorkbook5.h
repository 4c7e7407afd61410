#pragma once
// Formula texts against the workbook: structured references to the columns of
// its tables ("Sales[Qty]", "Sales[[#This Row],[Qty]]",
// "Sales[[#Headers],[Qty]:[Price]]") turned into the area of cells they cover,
// and the external links that "[n]" names.
#include <QString>
#include <QStringList>
#include <functional>

// A table as formulas see it: its sheet, its whole area (header and totals
// rows included) and its column names in order.
struct TXLSFormulaTable {
    int Sheet = -1;
    int Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
    int HeaderRows = 1;
    int TotalsRows = 0;
    QStringList Columns;
};

// The parts of a structured reference: its table name, the row parts it
// names (none means the data rows) and its first and last column (empty for
// every column).
struct TXLSStructuredRef {
    enum : unsigned { Headers = 1, Data = 2, Totals = 4, All = 8, ThisRow = 16 };
    QString Table;
    unsigned Rows = 0;
    QString FirstColumn, LastColumn;
};

// Reads the bracketed part of a structured reference at text[pos] (the '[' after
// the table name) and moves pos past it; false when it is not one.
bool ReadStructuredRef(const QString& text, int& pos, TXLSStructuredRef& ref);

// The cells the reference covers in the table, for a formula in row 'row'
// (0-based, as the area); false when it covers none (a column the table
// lacks, the header row of a table without one, "#This Row" outside the data).
bool StructuredRefArea(const TXLSStructuredRef& ref, const TXLSFormulaTable& table, int row, int& r1, int& c1, int& r2,
                       int& c2);

class TXc12DataXLinks;

class TXc12Manager;

// The tables of the manager's sheets for formulas of cell (col, row) of sheet
// 'sheet': the table of a name (its display name or name, ignoring case), or
// for an empty name the table that holds the cell.
std::function<bool(const QString&, TXLSFormulaTable&)> WorkbookTables(TXc12Manager& manager, int sheet, int col,
                                                                      int row);

// A formula text that begins with "[n]" (n > 0, external link n of links) with
// the file name of that link in place of n: "[2]Sheet1!A1" gives
// "[a.xlsx]Sheet1!A1". Any other text comes back as it is.
QString ExpandLinkIndex(const QString& text, const TXc12DataXLinks& links);
