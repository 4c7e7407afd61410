/*
 * Drives the RDF source page: it binds the controls, loads the chosen file into FStruct, and keeps
 * the mode, class and preview grid in step. Control runs one way, from LoadFile to
 * DataViewChanged, in relational mode on to ClassTypeChanged, and ends in FillPreview and
 * DoChange. FStruct is null until a file is loaded, and the handlers return early then. Control
 * changes made by code are wrapped in Quietly where their events would start that chain again.
 */
#include "formats/rdf/ui/URdfSourceController.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "formats/rdf/URdfFileStruct.h"
#include "formats/rdf/URdfFileStructCache.h"
#include "formats/rdf/ui/URadioGroup.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPreviewGrid.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

namespace {

const QString kRelational = QStringLiteral("Relational");

}  // namespace

void TRdfSourceUIPackage::Bind(QWidget* form) {
    edtDataFile = BindDataFileEdit(form, SetType);
    if (SetType != QStringLiteral("SetType1To1"))
        lblDataFile = FindOptional<QLabel>(form, QStringLiteral("lblDataFile"));
    QGroupBox* group = FindRequired<QGroupBox>(form, QStringLiteral("rgDataViewAs"));
    // The lookup asks for a QGroupBox and the cast then checks the real class: TRadioGroup
    // declares no Q_OBJECT, so Qt's own type lookup could not tell the two apart.
    rgDataViewAs = dynamic_cast<TRadioGroup*>(group);
    if (!rgDataViewAs)
        ThrowControlClass(group, "TRadioGroup");
    lblRdfClassType = FindOptional<QLabel>(form, QStringLiteral("lblRdfClassType"));
    cbbRdfClassType = FindRequired<QComboBox>(form, QStringLiteral("cbbRdfClassType"));
    edtFileData = FindRequired<QPlainTextEdit>(form, QStringLiteral("edtFileData"));
    grdData = FindRequired<QTableWidget>(form, QStringLiteral("grdData"));
}

TRdfSourceView::TRdfSourceView(TRdfSourceUIPackage& package)
    : TSourcePageView({package.edtDataFile, package.grdData, package.edtFileData}, QStringLiteral("Rdf")),
      FPackage(package), FContext(std::make_unique<QObject>()) {
    // The radio group's click is suspended with the registered events.
    QObject::connect(FPackage.rgDataViewAs->Buttons(), &QButtonGroup::idClicked, FContext.get(), [this] {
        // idClicked comes from the user's clicks only, so SetItemIndex never gets here; code that
        // selects a mode must call DataViewChanged itself.
        if (!EventsDisabled() && !GetFileName().isEmpty())
            DataViewChanged();
    });
    SetEvent(FPackage.cbbRdfClassType, QStringLiteral("OnChange"), [this](QObject*) { ClassTypeChanged(); });
    RegisterEvent(FPackage.cbbRdfClassType, QStringLiteral("OnChange"));
    if (FPackage.edtDataFile) {
        SetEvent(FPackage.edtDataFile, QStringLiteral("OnChange"), [this](QObject*) {
            if (GetFileName().isEmpty())
                return;
            ClearView();
            LoadFile();
        });
        RegisterEvent(FPackage.edtDataFile, QStringLiteral("OnChange"));
    }
}

// Destroying the context object cuts the idClicked connection, whose lambda holds this, before the
// rest of the view goes.
TRdfSourceView::~TRdfSourceView() { FContext.reset(); }

bool TRdfSourceView::Validate() { return ValidateFileName(true); }

void TRdfSourceView::SetFileName(const QString& name) {
    // Clearing comes first, so a name that LoadFile turns down leaves no structure or rows of the
    // previous file behind.
    ClearView();
    PutFileName(name);
    LoadFile();
}

QString TRdfSourceView::GetDataMode() const { return FPackage.rgDataViewAs->SelectedText(); }

QString TRdfSourceView::GetClassType() const { return FPackage.cbbRdfClassType->currentText(); }

void TRdfSourceView::ClearView() {
    Quietly([this] {
        FPackage.rgDataViewAs->SetItemIndex(0);
        FPackage.cbbRdfClassType->clear();
    });
    ClearGrid();
    FStruct.reset();
}

void TRdfSourceView::LoadFile() {
    const QString name = GetFileName();
    if (name.isEmpty() || !CheckFile(name))
        return;
    {
        TWaitCursor wait;
        FStruct = TRdfFileStructCache::GetFileStruct(name);
        // The row limit depends on the syntax: 100 for jsonld, 20 for the others. FillPreview uses
        // it for both the page and the grid.
        FPreviewRowCount = FStruct->SyntaxName() == QStringLiteral("jsonld") ? 100 : 20;
        ShowFilePreview(name);
        const QStringList classTypes = FStruct->ClassTypes();
        // Adding items to an empty combo box selects the first one, which would otherwise raise
        // OnChange before the mode is set.
        Quietly([&] {
            FPackage.cbbRdfClassType->clear();
            FPackage.cbbRdfClassType->addItems(classTypes);
            FPackage.rgDataViewAs->SetItemIndex(0);
        });
        // A file too big to load whole is shown and converted as S-P-O only.
        FPackage.rgDataViewAs->setEnabled(FStruct->LoadWhole());
    }
    // With events disabled the grid stays unfilled here; a caller such as SelectDataMode fills it
    // through its own call to DataViewChanged.
    if (!EventsDisabled())
        DataViewChanged();
}

// S-P-O fills the preview here, while Relational leaves that to ClassTypeChanged, so each path
// fills the grid and calls DoChange once.
void TRdfSourceView::DataViewChanged() {
    if (!FStruct)
        return;
    const QString mode = GetDataMode();
    const bool relational = mode == kRelational;
    if (FPackage.lblRdfClassType)
        FPackage.lblRdfClassType->setVisible(relational);
    FPackage.cbbRdfClassType->setVisible(relational);
    if (!relational) {
        {
            TWaitCursor wait;
            FStruct->SetDataMode(mode);
            FillPreview();
        }
        DoChange(nullptr);
        return;
    }
    {
        TWaitCursor wait;
        FStruct->SetDataMode(mode);
    }
    // Picks the first class quietly, as the explicit call below does the filling. Without any
    // classes, the class type passed on is empty.
    if (FPackage.cbbRdfClassType->count() > 0)
        Quietly([this] { FPackage.cbbRdfClassType->setCurrentIndex(0); });
    ClassTypeChanged();
}

void TRdfSourceView::ClassTypeChanged() {
    if (!FStruct)
        return;
    ClearGrid();
    {
        TWaitCursor wait;
        FStruct->SetClassType(GetClassType());
        FillPreview();
    }
    DoChange(nullptr);
}

// Needs a loaded FStruct with its mode already set; both callers check the pointer first.
void TRdfSourceView::FillPreview() {
    FStruct->OpenPage(FPreviewRowCount);
    PreviewGrid::FillGridFromRows(FPackage.grdData, FStruct->DisplayNames(), FStruct->Rows(), FPreviewRowCount);
}

void TRdfSourceView::SelectDataMode(const QString& name) {
    const int index = FPackage.rgDataViewAs->IndexOf(name);
    if (index < 0) {
        // An empty or unknown mode (the command line reads it as Relational):
        // the page keeps its selection and shows it.
        Message(QStringLiteral("DataMode: \"") + name + QStringLiteral("\" not exists."));
        SetFocusSafely(FPackage.rgDataViewAs);
        DataViewChanged();
        return;
    }
    FPackage.rgDataViewAs->SetItemIndex(index);
    DataViewChanged();
}

void TRdfSourceView::SelectClassType(const QString& name) {
    // No class: every subject, as a run reads it.
    if (name.isEmpty()) {
        // Index -1 empties the current text, so ClassTypeChanged passes an empty class type to the
        // structure.
        Quietly([&] { FPackage.cbbRdfClassType->setCurrentIndex(-1); });
        ClassTypeChanged();
        return;
    }
    // A loaded structure first turns the name into the form its class list uses; without one the
    // name is searched as given. A name that is not found leaves the selected class and the
    // preview unchanged.
    const int index = FPackage.cbbRdfClassType->findText(FStruct ? FStruct->ClassTypeOf(name) : name,
                                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        Message(QStringLiteral("RdfClassType: \"") + name + QStringLiteral("\" not exists."));
        SetFocusSafely(FPackage.cbbRdfClassType);
        return;
    }
    Quietly([&] { FPackage.cbbRdfClassType->setCurrentIndex(index); });
    ClassTypeChanged();
}

// The class type is saved in S-P-O mode too. Loading a file selects the first class in the hidden
// box, so that class is what gets stored.
void TRdfSourceController::SaveToOptions(TRdfSourceView& view, TRdfSourceOptions& options) {
    options.SetFileName(view.GetFileName());
    options.RdfDataMode = view.GetDataMode();
    options.SetClassType(view.GetClassType());
}

void TRdfSourceController::LoadFromOptions(TRdfSourceView& view, TRdfSourceOptions& options) {
    // All three values are read before the view is touched, so a change handler that writes to the
    // same options during loading cannot alter them halfway.
    const QString file = options.GetFileName();
    const QString mode = options.RdfDataMode;
    const QString classType = options.RdfClassType();
    // The order matters: SetFileName resets the mode to the first item and refills the class list,
    // so mode and class must follow it.
    view.SetFileName(file);
    view.SelectDataMode(mode);
    // Asks the view rather than the options, since an unknown mode leaves the view on S-P-O, where
    // no class applies.
    if (view.GetDataMode() == kRelational)
        view.SelectClassType(classType);
}
