#include "formats/xml/ui/UOpenXmlDlg.h"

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

#include "formats/xml/ui/UXmlHighlighter.h"
#include "framework/ui/UFileNameEdit.h"

namespace {

template <class T, class... A>
T* Named(QWidget* parent, const char* name, A&&... args) {
    auto* widget = new T(std::forward<A>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QStringList Levels() {
    QStringList levels;
    for (int i = 1; i <= 10; ++i)
        levels << QString::number(i);
    return levels;
}

}  // namespace

TOpenXmlDlg::TOpenXmlDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OpenXmlDlg"));
    setWindowTitle(QStringLiteral("Open a XML file"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Named<QLabel>(this, "lblDataFile", QStringLiteral("Open a XML file")));
    auto* file = Named<TFileNameEdit>(this, "edtDataFile");
    file->Filter = TFileNameEdit::QtFilter(
        QStringLiteral("XML format files (*.xml;*.rdf;*.owl)|*.xml;*.rdf;*.owl|All files (*.*)|*"));
    fileRow->addWidget(file, 1);
    fileRow->addWidget(Named<QLabel>(this, "Label3", QStringLiteral("Show As")));
    auto* showAs = Named<QComboBox>(this, "cbbShowAs");
    showAs->addItems({QStringLiteral("Struct"), QStringLiteral("File")});
    fileRow->addWidget(showAs);
    layout->addLayout(fileRow);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* panel = Named<QWidget>(splitter, "pnlFile");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = Named<QTreeWidget>(panel, "tvNodes");
    tree->setHeaderHidden(true);
    panelLayout->addWidget(tree);
    auto* text = Named<QPlainTextEdit>(panel, "edtFileContent");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    new TXmlHighlighter(text->document());
    text->hide();
    panelLayout->addWidget(text);
    splitter->addWidget(panel);

    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* settings = new QGridLayout;
    settings->addWidget(Named<QLabel>(lower, "Label1", QStringLiteral("Value Node:")), 0, 0);
    settings->addWidget(Named<QLabel>(lower, "lblValueNode"), 0, 1);
    settings->addWidget(Named<QLabel>(lower, "Label2", QStringLiteral("Records:")), 0, 2);
    settings->addWidget(Named<QLabel>(lower, "lblRows"), 0, 3);
    settings->addWidget(Named<QLabel>(lower, "lblSublevel", QStringLiteral("To Sublevel")), 1, 0);
    auto* sublevel = Named<QComboBox>(lower, "cbbSubLevel");
    sublevel->addItems(Levels());
    settings->addWidget(sublevel, 1, 1);
    settings->addWidget(Named<QLabel>(lower, "Label4", QStringLiteral("Record On")), 1, 2);
    auto* recordOn = Named<QComboBox>(lower, "cbbRecordOn");
    recordOn->setMinimumContentsLength(20);
    settings->addWidget(recordOn, 1, 3);
    settings->setColumnStretch(3, 1);
    lowerLayout->addLayout(settings);
    auto* grid = Named<QTableWidget>(lower, "grdSheet");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lowerLayout->addWidget(grid, 1);
    splitter->addWidget(lower);
    layout->addWidget(splitter, 1);
}
