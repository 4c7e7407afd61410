#pragma once
#include <QWidget>

// The page forms of Excel workbooks; their child controls carry the names
// that the Excel bundles bind.

// Excel source: the workbook, its sheet, the header box, the row count and
// the preview of the chosen sheet.
class TExcelSourcePageArea : public QWidget {
public:
    explicit TExcelSourcePageArea(QWidget* parent = nullptr);
};
using TOpenExcelDlg = TExcelSourcePageArea;

// Excel destination: the file, the hidden encoding, whether an existing file
// is replaced, the sheet and the rows per sheet. The wizard puts the column
// map under it.
class TExcelDestPageArea : public QWidget {
public:
    explicit TExcelDestPageArea(QWidget* parent = nullptr);
};
using TSaveExcelDlg = TExcelDestPageArea;
