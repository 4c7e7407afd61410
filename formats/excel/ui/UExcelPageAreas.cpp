/*
 * Builds the two Excel page forms in code: each constructor lays its controls out on a four-column
 * grid and gives them object names. Those names are the contract with the UI packages, whose Bind
 * looks the controls up by name, so a rename here must be matched there. The forms hold no
 * behaviour of their own; listing sheets, previewing and reacting to edits belong to the views
 * that get the bound controls.
 */
#include "formats/excel/ui/UExcelPageAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <limits>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/USourcePageForm.h"

TExcelSourcePageArea::TExcelSourcePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExcelSourcePageArea"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(NewNamedControl<QLabel>(this, "lblDataFile", QStringLiteral("Open an Excel file")), 0, 0);
    auto* file = NewNamedControl<TFileNameEdit>(this, "edtDataFile");
    file->Filter =
        TFileNameEdit::QtFilter(QStringLiteral("Excel files (*.xls,*.xlsx,*.xlsb,*.xlsm)|*.xls;*.xlsx;*.xlsb;*.xlsm"));
    layout->addWidget(file, 0, 1, 1, 3);
    layout->addWidget(NewNamedControl<QLabel>(this, "lbl2", QStringLiteral("Sheet")), 1, 0);
    auto* sheet = NewNamedControl<QComboBox>(this, "cbbSheet");
    // Text can be typed as well as picked; the source view ignores text that matches no listed
    // sheet.
    sheet->setEditable(true);
    sheet->setMinimumWidth(180);
    layout->addWidget(sheet, 1, 1);
    // Starts without text; the view writes the row count here once a sheet has been opened.
    layout->addWidget(NewNamedControl<QLabel>(this, "lblRows"), 1, 2);
    layout->addWidget(NewNamedControl<QCheckBox>(this, "chkHeader", QStringLiteral("Fieldname in Header")), 2, 1);
    // The password of an encrypted workbook; it never goes into the session.
    layout->addWidget(NewNamedControl<QLabel>(this, "lblPassword", QStringLiteral("Password")), 3, 0);
    auto* password = NewNamedControl<QLineEdit>(this, "edtPassword");
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password, 3, 1);
    layout->addWidget(NewNamedControl<QCheckBox>(this, "chkSavePassword", QStringLiteral("Save password")), 3, 2);
    layout->addWidget(NewPreviewGrid(this, "grdSheet", true), 4, 0, 1, 4);
    // The last column and the grid's row take all spare space, so the preview grows with the
    // window while the edits stay compact.
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(4, 1);
}

TExcelDestPageArea::TExcelDestPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExcelDestPageArea"));
    auto* layout = new QGridLayout(this);
    auto* file = NewNamedControl<TFileNameEdit>(this, "edtDataFile");
    file->DefaultExt = QStringLiteral("xls");
    file->SaveMode = true;
    file->Filter = TFileNameEdit::QtFilter(QStringLiteral("Excel files (*.xls,*.xlsx)|*.xls;*.xlsx"));
    layout->addWidget(NewNamedControl<QLabel>(this, "Label3", QStringLiteral("Filename:")), 0, 0);
    layout->addWidget(file, 0, 1, 1, 3);
    auto* encodingLabel = NewNamedControl<QLabel>(this, "lblEncoding", QStringLiteral("Encoding:"));
    auto* encoding = NewNamedControl<QComboBox>(this, "cbbEncoding");
    encoding->addItems(
        {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 + BOM"), QStringLiteral("Unicode")});
    layout->addWidget(encodingLabel, 1, 0);
    layout->addWidget(encoding, 1, 1);
    // Hidden but still created, so a lookup by name finds both controls.
    encodingLabel->hide();
    encoding->hide();
    auto* replace = NewNamedControl<QCheckBox>(this, "chkNewFile", QStringLiteral("Replace Existing File"));
    replace->setEnabled(false);
    layout->addWidget(replace, 2, 1, 1, 3);
    layout->addWidget(NewNamedControl<QLabel>(this, "lblSheet", QStringLiteral("Sheet Name:")), 3, 0);
    auto* sheet = NewNamedControl<QComboBox>(this, "cbbSheetName");
    sheet->setEditable(true);
    sheet->setMinimumWidth(180);
    layout->addWidget(sheet, 3, 1);
    layout->addWidget(NewNamedControl<QPushButton>(this, "btnNewSheet", QStringLiteral("New Sheet")), 3, 2);
    layout->addWidget(NewNamedControl<QLabel>(this, "lblSheetRecords", QStringLiteral("Records Per Sheet:")), 4, 0);
    auto* records = NewNamedControl<QSpinBox>(this, "edtRecordsPerSheet");
    // The range must come before the value: a new QSpinBox ends at 99 and would cut 65536 down to
    // that.
    records->setRange(0, std::numeric_limits<int>::max());
    // Equals TExcelExportView::XlsMaxRecords, in keeping with the default extension xls set above.
    records->setValue(65536);
    layout->addWidget(records, 4, 1);
    layout->setColumnStretch(3, 1);
    // Row 5 holds nothing and takes the spare height, which pushes the "Columns Map" caption in
    // row 6 down to the form's lower edge, next to the map that follows.
    layout->setRowStretch(5, 1);
    layout->addWidget(NewNamedControl<QLabel>(this, "lbl4", QStringLiteral("   Columns Map")), 6, 0, 1, 4);
}
