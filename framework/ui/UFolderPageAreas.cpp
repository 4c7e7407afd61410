/*
 * Builds the source folder page and the format-specific rows of the destination pages in code,
 * without form files. The object names given here are the link to the rest of the program:
 * packages such as TFolderChoiceUIPackage find their controls by them, so a renamed widget breaks
 * its binding. Controls that depend on a check box start disabled to match the unchecked box, and
 * the view takes over from there. File masks and file types are applied later by looking up the
 * combo box by name.
 */
#include "framework/ui/UFolderPageAreas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UNamedWidgets.h"

namespace {

using named_widgets::Combo;
using named_widgets::Named;

// Both edits made here name folders, so directory mode is set in this one place.
TFileNameEdit* FolderEdit(QWidget* parent, const char* name) {
    auto* edit = Named<TFileNameEdit>(parent, name);
    edit->DirectoryMode = true;
    return edit;
}

// Built once and shared. TAB and WHITESPACE are stored as words, and SetFileType selects TAB by
// that same word, so the spellings have to agree.
const QStringList& DelimiterItems() {
    static const QStringList items = {QStringLiteral(","), QStringLiteral("|"), QStringLiteral("#"),
                                      QStringLiteral("TAB"), QStringLiteral("WHITESPACE")};
    return items;
}

}  // namespace

// Lays the controls out on a grid of four columns, with labels in column 0 and the folder edits
// spanning columns 1 to 3.
TOpenFolderPageArea::TOpenFolderPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OpenFolderPageArea"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(Named<QLabel>(this, "lbl1", QStringLiteral("Data Folder")), 0, 0);
    layout->addWidget(FolderEdit(this, "edtDataFolder"), 0, 1, 1, 3);
    layout->addWidget(Named<QLabel>(this, "lbl5", QStringLiteral("Filter")), 1, 0);
    auto* filter = Combo(this, "cbbFilter",
                         {QStringLiteral("*.*"), QStringLiteral("*.txt"), QStringLiteral("*.csv"),
                          QStringLiteral("*.tsv"), QStringLiteral("*.dat")},
                         true);
    layout->addWidget(filter, 1, 1);
    layout->addWidget(Named<QCheckBox>(this, "chkRecursive", QStringLiteral("Recursive Folders")), 1, 2);
    layout->addWidget(Named<QPushButton>(this, "btnPreview", QStringLiteral("Preview")), 1, 3);
    auto* hint = Named<QLabel>(this, "hintPreview");
    hint->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #767676; padding: 3px; }"));
    // Stays hidden until the view's ShowHint fills and shows it.
    hint->hide();
    layout->addWidget(hint, 2, 2, 1, 2);
    layout->addWidget(Named<QLabel>(this, "lblFileCount", QStringLiteral("Files:")), 3, 0, 1, 4);
    layout->addWidget(Named<QLabel>(this, "lblFirstFile", QStringLiteral("First File: ")), 4, 0, 1, 4);
    layout->addWidget(Named<QCheckBox>(this, "chkFileNameAsColumn", QStringLiteral("FileName As Column")), 5, 0, 1, 2);
    auto* withoutExt = Named<QCheckBox>(this, "chkWithoutExt", QStringLiteral("Without File Ext"));
    // FileName As Column starts unchecked, and this option has a meaning just together with it.
    // The view enables the box when the other is ticked.
    withoutExt->setEnabled(false);
    layout->addWidget(withoutExt, 5, 2, 1, 2);
    layout->addWidget(Named<QCheckBox>(this, "chkMoveFiles",
                                       QStringLiteral("After Converting, move successful files to another folder")),
                      6, 0, 1, 4);
    layout->addWidget(Named<QLabel>(this, "lblMoveToFolder", QStringLiteral("Move To Folder")), 7, 0);
    auto* moveTo = FolderEdit(this, "edtMoveToFolder");
    moveTo->setEnabled(false);
    layout->addWidget(moveTo, 7, 1, 1, 3);
    // The empty row 8 takes the spare height and keeps the controls at the top; column 1 takes the
    // spare width.
    layout->setRowStretch(8, 1);
    layout->setColumnStretch(1, 1);
}

// Accepts any form and ignores those of another class, so the caller need not know which page it
// holds.
void SetFolderFileMask(QWidget& form, const QString& masks) {
    if (auto* page = dynamic_cast<TOpenFolderPageArea*>(&form))
        page->SetFileMask(masks);
}

// Replaces the whole filter list and selects the first mask. If the text holds no mask, the list
// ends up empty.
void TOpenFolderPageArea::SetFileMask(const QString& masks) {
    auto* filter = findChild<QComboBox*>(QStringLiteral("cbbFilter"));
    if (!filter)
        return;
    QStringList items;
    // Splits at semicolons, trims, drops blank parts and removes double quotes: "*.csv"; *.txt;
    // gives the two entries *.csv and *.txt. The copy is needed because remove changes the string
    // it is called on.
    for (const QString& mask : masks.split(u';'))
        if (!mask.trimmed().isEmpty())
            items << QString(mask.trimmed()).remove(u'"');
    filter->clear();
    filter->addItems(items);
    if (!items.isEmpty())
        filter->setCurrentIndex(0);
}

// The comparison is case-sensitive, and a type other than Csv or Tsv leaves the chosen delimiter
// alone.
void TSaveTxtSetDlg::SetFileType(const QString& type) {
    auto* delimiter = findChild<QComboBox*>(QStringLiteral("cbbDelimiter"));
    if (!delimiter)
        return;
    if (type == QStringLiteral("Csv"))
        delimiter->setCurrentText(QStringLiteral(","));
    else if (type == QStringLiteral("Tsv"))
        delimiter->setCurrentText(QStringLiteral("TAB"));
}

// The kind forms the name given to the base class, so Txt becomes TxtDestSetPageArea, and selects
// the extra rows. Another kind gets none. Finish comes after the rows have been added.
TDestSetPageArea::TDestSetPageArea(const QString& kind, QWidget* parent)
    : TDestPageForm(kind + QStringLiteral("DestSetPageArea"), true, QString(), QString(), parent) {
    if (kind == QStringLiteral("Txt"))
        AddTxtRows();
    else if (kind == QStringLiteral("Excel"))
        AddExcelRows();
    Finish();
}

void TDestSetPageArea::AddTxtRows() {
    QGridLayout* grid = Grid();
    // One row serves both choices: delimiter in columns 0 and 1, quote in columns 2 and 3.
    const int row = TakeRow();
    // An editable list with its "..." button for a custom entry, labelled at the column.
    const auto addChoice = [&](int column, const char* labelName, const QString& caption, const char* comboName,
                               const QStringList& items, const QString& current, const char* buttonName) {
        auto* combo = Combo(this, comboName, items, true);
        combo->setCurrentText(current);
        combo->setMinimumContentsLength(6);
        auto* box = new QHBoxLayout;
        box->addWidget(combo, 1);
        box->addWidget(Named(new QPushButton(QStringLiteral("...")), buttonName));
        grid->addWidget(Named(new QLabel(caption), labelName), row, column);
        grid->addLayout(box, row, column + 1);
    };
    addChoice(0, "Label4", QStringLiteral("Delimiter:"), "cbbDelimiter", DelimiterItems(), QStringLiteral("|"),
              "btnDelimiterCustom");
    addChoice(2, "Label5", QStringLiteral("Quoted By:"), "cbbQuote",
              {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")}, QStringLiteral("\""),
              "btnQuoteCustom");
    // A second row for the check boxes, placed in columns 1 and 3 so that they line up under the
    // combo boxes.
    const int checks = TakeRow();
    grid->addWidget(Named(new QCheckBox(QStringLiteral("Field Name In File Header")), "chkHeader"), checks, 1);
    auto* replace = Named(new QCheckBox(QStringLiteral("Replace CRLF With Space")), "chkReplaceCRLF");
    replace->setChecked(true);
    grid->addWidget(replace, checks, 3);
}

// The encoding controls are hidden, not removed, so a lookup by name still finds them. Both have
// to exist by now, as the results are used without a null test.
void TDestSetPageArea::AddExcelRows() {
    findChild<QWidget*>(QStringLiteral("lblEncoding"))->hide();
    findChild<QWidget*>(QStringLiteral("cbbEncoding"))->hide();
    auto* fileType = Named(new QGroupBox, "rgFileType");
    auto* fileTypeLayout = new QHBoxLayout(fileType);
    auto* xls = new QRadioButton(QStringLiteral("Xls (Excel)"), fileType);
    // The two radio buttons share the group box as parent, which makes them exclusive, so ticking
    // Xlsx clears this one.
    xls->setChecked(true);
    fileTypeLayout->addWidget(xls);
    fileTypeLayout->addWidget(new QRadioButton(QStringLiteral("Xlsx (Excel 2007)"), fileType));
    AddRow(QStringLiteral("File Type:"), fileType, "lbl1");
    auto* records = Named(new QSpinBox, "edtRecordsPerSheet");
    // The range has to be set before the value: a new QSpinBox ends at 99 and would cut 65536 down
    // to that. The upper end works out to 16777216, and the lower end of 1 rules out sheets
    // without records.
    records->setRange(1, 1048576 * 16);
    records->setValue(65536);
    AddRow(QStringLiteral("Records Per Sheet:"), records, "lblSheetRecords", 1);
}
