/*
 * Builds the widgets of the RDF source page and gives them their starting state; it reads no file
 * and connects no signals. The constructor stacks three parts from top to bottom: the file row,
 * the data view row, and a splitter with the file's text above the preview grid.
 * TRdfSourceUIPackage::Bind later looks these controls up by the object names given here, so a
 * renamed control must be renamed there too.
 */
#include "formats/rdf/ui/UOpenRdfDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "formats/rdf/ui/URadioGroup.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/USourcePageForm.h"

TOpenRdfDlg::TOpenRdfDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OpenRdfDlg"));
    setWindowTitle(QStringLiteral("Wizard Dlg"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(NewNamedControl<QLabel>(this, "lblDataFile", QStringLiteral("Open an RDF file")));
    auto* file = NewNamedControl<TFileNameEdit>(this, "edtDataFile");
    file->Filter = TFileNameEdit::QtFilter(
        QStringLiteral("RDF files (*.ttl;*n3,*.ntriples;*.nt;*.nq;*.rdf;*.owl;*.jsonld;*.json)|"
                       "*.ttl;*.n3;*.ntriples;*.nt;*.nq;*.rdf;*.owl;*.jsonld;*.json|All files (*.*)|*"));
    fileRow->addWidget(file, 1);
    layout->addLayout(fileRow);

    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(NewNamedControl<QLabel>(this, "lblDataViewAs", QStringLiteral("Data View As")));
    // The item texts double as mode values: "Relational" must equal kRelational in the source
    // controller.
    auto* viewAs = NewNamedControl<TRadioGroup>(this, "rgDataViewAs", QString(),
                                                QStringList{QStringLiteral("S-P-O"), QStringLiteral("Relational")}, 2);
    viewAs->SetItemIndex(0);
    viewRow->addWidget(viewAs);
    auto* classLabel = NewNamedControl<QLabel>(this, "lblRdfClassType", QStringLiteral("RDF Class Type"));
    // The class label and box start hidden because S-P-O is selected; DataViewChanged shows them
    // for Relational.
    classLabel->hide();
    viewRow->addWidget(classLabel);
    auto* classType = NewNamedControl<QComboBox>(this, "cbbRdfClassType");
    classType->setMinimumContentsLength(30);
    classType->hide();
    viewRow->addWidget(classType, 1);
    viewRow->addStretch();
    layout->addLayout(viewRow);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* text = NewNamedControl<QPlainTextEdit>(splitter, "edtFileData");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    splitter->addWidget(text);
    splitter->addWidget(NewPreviewGrid(splitter, "grdData"));
    layout->addWidget(splitter, 1);
}
