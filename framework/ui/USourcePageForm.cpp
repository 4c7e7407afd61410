/*
 * Builds the page for sources shown as a tree: a file row on top, then a splitter with the tree or
 * the file's text above and the record settings with a preview grid below. It only creates and
 * arranges controls and connects no signals. The controls carry object names, which is how a
 * bundle's Bind finds a control such as "grdData" on a form, so a name is part of the contract and
 * not just a label.
 */
#include "framework/ui/USourcePageForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/ui/UFileNameEdit.h"

// Qt's own headers are hidden because TSourceDataGridMapper writes names and record numbers into
// ordinary cells; visible headers would double them. An editable grid keeps Qt's default edit
// triggers.
QTableWidget* NewPreviewGrid(QWidget* parent, const char* name, bool editable) {
    auto* grid = NewNamedControl<QTableWidget>(parent, name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    if (!editable)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

TTreeSourcePageForm::TTreeSourcePageForm(const QString& objectName, const QString& title, const QString& caption,
                                         const QString& filter, int recordsSpan, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(NewNamedControl<QLabel>(this, "lblDataFile", caption));
    auto* file = NewNamedControl<TFileNameEdit>(this, "edtDataFile");
    file->Filter = TFileNameEdit::QtFilter(filter);
    fileRow->addWidget(file, 1);
    fileRow->addWidget(NewNamedControl<QLabel>(this, "Label3", QStringLiteral("Show As")));
    auto* showAs = NewNamedControl<QComboBox>(this, "cbbShowAs");
    // The first entry becomes current when an empty combo box is filled, so the page starts on
    // "Struct", in step with the visible tree below.
    showAs->addItems({QStringLiteral("Struct"), QStringLiteral("File")});
    fileRow->addWidget(showAs);
    layout->addLayout(fileRow);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* panel = NewNamedControl<QWidget>(splitter, "pnlFile");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = NewNamedControl<QTreeWidget>(panel, "tvNodes");
    tree->setHeaderHidden(true);
    panelLayout->addWidget(tree);
    FText = NewNamedControl<QPlainTextEdit>(panel, "edtFileContent");
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tree and text share one panel, and a hidden widget takes no room in a layout, so the tree
    // fills the panel at first.
    FText->hide();
    panelLayout->addWidget(FText);
    splitter->addWidget(panel);

    FLower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(FLower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    FSettings = new QGridLayout;
    FSettings->addWidget(NewNamedControl<QLabel>(FLower, "Label1", QStringLiteral("Value Node:")), 0, 0);
    FSettings->addWidget(NewNamedControl<QLabel>(FLower, "lblValueNode"), 0, 1);
    FSettings->addWidget(NewNamedControl<QLabel>(FLower, "Label2", QStringLiteral("Records:")), 0, 2);
    // A span above 1 stretches the record count past column 3, where the row below has its "Record
    // On" box; a span of 3 covers columns 3 to 5.
    FSettings->addWidget(NewNamedControl<QLabel>(FLower, "lblRows"), 0, 3, 1, recordsSpan);
    FSettings->addWidget(NewNamedControl<QLabel>(FLower, "lblSublevel", QStringLiteral("To Sublevel")), 1, 0);
    auto* sublevel = NewNamedControl<QComboBox>(FLower, "cbbSubLevel");
    for (int i = 1; i <= 10; ++i)
        sublevel->addItem(QString::number(i));
    FSettings->addWidget(sublevel, 1, 1);
    FSettings->addWidget(NewNamedControl<QLabel>(FLower, "Label4", QStringLiteral("Record On")), 1, 2);
    auto* recordOn = NewNamedControl<QComboBox>(FLower, "cbbRecordOn");
    recordOn->setMinimumContentsLength(20);
    FSettings->addWidget(recordOn, 1, 3);
    // Column 3 takes the spare width, so the "Record On" box grows with the window.
    FSettings->setColumnStretch(3, 1);
    lowerLayout->addLayout(FSettings);
    lowerLayout->addWidget(NewPreviewGrid(FLower, "grdSheet"), 1);
    splitter->addWidget(FLower);
    layout->addWidget(splitter, 1);
}
