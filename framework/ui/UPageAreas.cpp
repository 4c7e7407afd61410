#include "framework/ui/UPageAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "framework/text/UTxtParseOptions.h"
#include "framework/ui/UFileNameEdit.h"

namespace {

template <class T, class... A>
T* Named(QWidget* parent, const char* name, A&&... args) {
    auto* widget = new T(std::forward<A>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* spin = Named<QSpinBox>(parent, name);
    spin->setRange(minimum, maximum);
    return spin;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* combo = Named<QComboBox>(parent, name);
    combo->setEditable(editable);
    combo->addItems(items);
    return combo;
}

constexpr int MaxInt = std::numeric_limits<int>::max();

// A grid of checkable rows with its headers and column widths, then Select All / Select None.
void AddCheckGrid(QWidget* parent, QVBoxLayout* layout, QTableWidget* grid, const QStringList& headers,
                  const int* widths) {
    grid->setColumnCount(static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, widths[c]);
    layout->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Named<QPushButton>(parent, "btnSelectAll", QStringLiteral("Select All")));
    buttons->addWidget(Named<QPushButton>(parent, "btnSelectNone", QStringLiteral("Select None")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

}  // namespace

TTxtSourcePageArea::TTxtSourcePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TxtSourcePageArea"));
    auto* layout = new QGridLayout(this);
    auto* dataLabel = Named<QLabel>(this, "lblDataFile", QStringLiteral("Data File"));
    auto* file = Named<TFileNameEdit>(this, "edtDataFile");
    auto* size = Named<QLabel>(this, "lblFileSize");
    layout->addWidget(dataLabel, 0, 0);
    layout->addWidget(file, 0, 1, 1, 5);
    layout->addWidget(size, 1, 1, 1, 5);

    auto* encoding = Combo(this, "cbbEncoding",
                           {QStringLiteral("Auto Detect"), QStringLiteral("Ansi"), QStringLiteral("UTF-8"),
                            QStringLiteral("Unicode"), QStringLiteral("Unicode Big Endian")},
                           false);
    auto* startRow = Spin(this, "edtStartRow", 1, 100);
    auto* delimiter = Combo(this, "cbbDelimiter",
                            {QStringLiteral(","), QStringLiteral("|"), QStringLiteral("#"), QStringLiteral("TAB"),
                             QStringLiteral("WHITESPACE")},
                            true);
    delimiter->setCurrentText(QStringLiteral(","));
    auto* quote = Combo(this, "cbbQuote", {QStringLiteral("\""), QStringLiteral("'")}, true);
    quote->lineEdit()->setMaxLength(1);
    auto* header = Named<QCheckBox>(this, "chkHeader", QStringLiteral("First Row Is Header"));
    auto* multiLine = Named<QCheckBox>(this, "chkMultiLine", QStringLiteral("Multi-Line Records"));
    auto* countLabel = Named<QLabel>(this, "lblFieldCount", QStringLiteral("Column Count"));
    auto* count = Spin(this, "edtFieldCount", 0, TTxtParseOptions::MaxColumnCount);
    count->setEnabled(false);
    auto* customDelimiter = Named<QPushButton>(this, "btnDelimiterCustom", QStringLiteral("..."));
    auto* customQuote = Named<QPushButton>(this, "btnQuoteCustom", QStringLiteral("..."));

    layout->addWidget(new QLabel(QStringLiteral("Encoding"), this), 2, 0);
    layout->addWidget(encoding, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Start Row"), this), 2, 2);
    layout->addWidget(startRow, 2, 3);
    layout->addWidget(header, 2, 4, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Delimiter"), this), 3, 0);
    auto* delimiterBox = new QHBoxLayout;
    delimiterBox->addWidget(delimiter, 1);
    delimiterBox->addWidget(customDelimiter);
    layout->addLayout(delimiterBox, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Quote"), this), 3, 2);
    auto* quoteBox = new QHBoxLayout;
    quoteBox->addWidget(quote, 1);
    quoteBox->addWidget(customQuote);
    layout->addLayout(quoteBox, 3, 3);
    layout->addWidget(multiLine, 4, 0, 1, 2);
    layout->addWidget(countLabel, 4, 2);
    layout->addWidget(count, 4, 3);
    auto* preview = Named<QPlainTextEdit>(this, "edtFileData");
    preview->setReadOnly(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(preview, 5, 0, 1, 6);
    layout->setRowStretch(5, 1);
}

TIniSourcePageArea::TIniSourcePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IniSourcePageArea"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(Named<QLabel>(this, "lblDataFile", QStringLiteral("Open an Ini file")), 0, 0);
    layout->addWidget(Named<TFileNameEdit>(this, "edtDataFile"), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Section"), this), 1, 0);
    layout->addWidget(Combo(this, "cbbSection", {}, false), 1, 1);
    auto* text = Named<QPlainTextEdit>(this, "edtFileData");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text, 2, 0, 1, 2);
    auto* grid = Named<QTableWidget>(this, "grdData");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    layout->addWidget(grid, 3, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setRowStretch(3, 1);
}

TTxtDestPageArea::TTxtDestPageArea(QWidget* parent, const QString& defaultExt) : QWidget(parent) {
    setObjectName(QStringLiteral("TxtDestPageArea"));
    auto* layout = new QGridLayout(this);
    auto* file = Named<TFileNameEdit>(this, "edtDataFile");
    file->DefaultExt = defaultExt;
    file->SaveMode = true;
    layout->addWidget(new QLabel(QStringLiteral("Destination File"), this), 0, 0);
    layout->addWidget(file, 0, 1, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Encoding"), this), 1, 0);
    layout->addWidget(Combo(this, "cbbEncoding",
                            {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 + BOM"),
                             QStringLiteral("Unicode"), QStringLiteral("Unicode Big Endian")},
                            false),
                      1, 1);
    auto* delimiter = Combo(this, "cbbDelimiter",
                            {QStringLiteral(","), QStringLiteral("|"), QStringLiteral("#"), QStringLiteral("TAB"),
                             QStringLiteral("WHITESPACE")},
                            true);
    delimiter->setCurrentText(defaultExt == QStringLiteral("tsv")   ? QStringLiteral("TAB")
                              : defaultExt == QStringLiteral("txt") ? QStringLiteral("|")
                                                                    : QStringLiteral(","));
    auto* delimiterBox = new QHBoxLayout;
    delimiterBox->addWidget(delimiter, 1);
    delimiterBox->addWidget(Named<QPushButton>(this, "btnDelimiterCustom", QStringLiteral("...")));
    layout->addWidget(new QLabel(QStringLiteral("Delimiter"), this), 2, 0);
    layout->addLayout(delimiterBox, 2, 1);
    auto* quoteBox = new QHBoxLayout;
    quoteBox->addWidget(Combo(this, "cbbQuote", {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")}, true), 1);
    quoteBox->addWidget(Named<QPushButton>(this, "btnQuoteCustom", QStringLiteral("...")));
    layout->addWidget(new QLabel(QStringLiteral("Quote"), this), 2, 2);
    layout->addLayout(quoteBox, 2, 3);
    layout->addWidget(Named<QCheckBox>(this, "chkHeader", QStringLiteral("Write Header")), 3, 1);
    auto* replace = Named<QCheckBox>(this, "chkReplaceCRLF", QStringLiteral("Replace Line Breaks"));
    replace->setChecked(true);
    layout->addWidget(replace, 3, 3);
    layout->setRowStretch(4, 1);
}

TFieldMapPageArea::TFieldMapPageArea(QWidget* parent, bool withMapColumns, bool withNumericColumn) : QWidget(parent) {
    setObjectName(QStringLiteral("FieldMapPageArea"));
    auto* layout = new QVBoxLayout(this);
    if (withMapColumns)
        layout->addWidget(Named<QCheckBox>(this, "cbMapColumns", QStringLiteral("Map Columns For Similar Files")));
    auto* grid = Named<QTableWidget>(this, "grdFields");
    QStringList headers{QStringLiteral("Include"), QStringLiteral("Source Column"),
                        QStringLiteral("Destination Column"), QStringLiteral("Date Format"),
                        QStringLiteral("NullIf")};
    if (withNumericColumn)
        headers << QStringLiteral("IsNumeric");
    const int widths[] = {50, 135, 135, 110, 60, 72};
    AddCheckGrid(this, layout, grid, headers, widths);
}

TItemMapPageArea::TItemMapPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ItemMapPageArea"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = Named<QTableWidget>(this, "grdTables");
    const int widths[] = {50, 135, 135, 60, 58, 60};
    AddCheckGrid(this, layout, grid,
                 {QStringLiteral("Include"), QStringLiteral("Source Item"), QStringLiteral("Destination Item"),
                  QStringLiteral("Fields"), QStringLiteral("Result"), QStringLiteral("Rows")},
                 widths);
    grid->setColumnHidden(4, true);
}

TRowsSelectPageArea::TRowsSelectPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RowsSelectPageArea"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Rows To Convert"), this));
    layout->addWidget(Combo(this, "cbbConvertRows", {QStringLiteral("All"), QStringLiteral("Part")}, false));
    layout->addWidget(Spin(this, "edtConvertRows", 0, MaxInt));
    layout->addWidget(Named<QLabel>(this, "lblSkipRows", QStringLiteral("Skip Rows")));
    layout->addWidget(Spin(this, "edtSkipRows", 0, MaxInt));
    layout->addStretch(1);
}

TMiscPageArea::TMiscPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MiscPageArea"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Errors To Allow"), Spin(this, "edtErrorsToAllow", 0, MaxInt));
    layout->addRow(QStringLiteral("Log File"), Named<TFileNameEdit>(this, "edtLogFile"));
}

TExecutePageArea::TExecutePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExecutePageArea"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = Named<QProgressBar>(this, "pbConvert");
    bar->setValue(0);
    layout->addWidget(bar);
    auto* labels = new QHBoxLayout;
    labels->addWidget(Named<QLabel>(this, "lblMessage"), 1);
    labels->addWidget(Named<QLabel>(this, "lblPercent"));
    layout->addLayout(labels);
    layout->addWidget(Named<QLabel>(this, "lblNotify"));
    auto* memo = Named<QPlainTextEdit>(this, "memOutput");
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Named<QPushButton>(this, "btnView", QStringLiteral("View")));
    layout->addLayout(buttons);
}

TGridPreviewPageArea::TGridPreviewPageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GridPreviewPageArea"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = Named<QTableWidget>(this, "grdPreview");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    layout->addWidget(grid);
}
