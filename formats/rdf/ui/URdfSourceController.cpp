#include "formats/rdf/ui/URdfSourceController.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "formats/rdf/URdfFileStruct.h"
#include "formats/rdf/URdfFileStructCache.h"
#include "formats/rdf/URdfSourceOptions.h"
#include "formats/rdf/ui/URadioGroup.h"
#include "framework/core/UFileUtil.h"
#include "framework/engine/UFileLineCountCache.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPreviewGrid.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

namespace {

// The wait cursor while a file is read, restored in every case.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kSpo = QStringLiteral("S-P-O");
const QString kRelational = QStringLiteral("Relational");

}  // namespace

void TRdfSourceUIPackage::Bind(QWidget* form) {
    const bool oneToOne = SetType == QStringLiteral("SetType1To1");
    QLineEdit* edit = oneToOne ? FindRequired<QLineEdit>(form, QStringLiteral("edtDataFile"))
                               : FindOptional<QLineEdit>(form, QStringLiteral("edtDataFile"));
    edtDataFile = dynamic_cast<TFileNameEdit*>(edit);
    if (edit && !edtDataFile)
        ThrowControlClass(edit, "TFileNameEdit");
    if (!oneToOne) {
        lblDataFile = FindOptional<QLabel>(form, QStringLiteral("lblDataFile"));
        if (edtDataFile)
            edtDataFile->setEnabled(false);
    }
    QGroupBox* group = FindRequired<QGroupBox>(form, QStringLiteral("rgDataViewAs"));
    rgDataViewAs = dynamic_cast<TRadioGroup*>(group);
    if (!rgDataViewAs)
        ThrowControlClass(group, "TRadioGroup");
    lblRdfClassType = FindOptional<QLabel>(form, QStringLiteral("lblRdfClassType"));
    cbbRdfClassType = FindRequired<QComboBox>(form, QStringLiteral("cbbRdfClassType"));
    edtFileData = FindRequired<QPlainTextEdit>(form, QStringLiteral("edtFileData"));
    grdData = FindRequired<QTableWidget>(form, QStringLiteral("grdData"));
}

TRdfSourceView::TRdfSourceView(TRdfSourceUIPackage& package)
    : FPackage(package), FContext(std::make_unique<QObject>()) {
    // The radio group's click is suspended with the registered events.
    QObject::connect(FPackage.rgDataViewAs->Buttons(), &QButtonGroup::idClicked, FContext.get(), [this] {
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

TRdfSourceView::~TRdfSourceView() { FContext.reset(); }

void TRdfSourceView::Message(const QString& text) const {
    UiServices().ShowMessage(FPackage.grdData->window(), TUiServices::TMessageKind::Warning, text);
}

bool TRdfSourceView::Validate() {
    if (!FPackage.edtDataFile || !FPackage.edtDataFile->isEnabled())
        return true;
    const QString name = GetFileName();
    if (name.isEmpty()) {
        Message(QStringLiteral("Please select data file."));
        SetFocusSafely(FPackage.edtDataFile);
        return false;
    }
    if (!QFileInfo(name).isFile()) {
        Message(QStringLiteral("Rdf File: \"") + name + QStringLiteral("\" not exists."));
        return false;
    }
    return true;
}

QString TRdfSourceView::GetFileName() const {
    return (FPackage.edtDataFile ? FPackage.edtDataFile->FileName() : FFileName).trimmed();
}

void TRdfSourceView::SetFileName(const QString& name) {
    ClearView();
    FFileName = name;
    if (FPackage.edtDataFile)
        Quietly([&] { FPackage.edtDataFile->SetFileName(name); });
    LoadFile();
}

QString TRdfSourceView::GetDataMode() const { return FPackage.rgDataViewAs->SelectedText(); }

QString TRdfSourceView::GetClassType() const { return FPackage.cbbRdfClassType->currentText(); }

void TRdfSourceView::ClearView() {
    Quietly([this] {
        FPackage.rgDataViewAs->SetItemIndex(0);
        FPackage.cbbRdfClassType->clear();
    });
    FPackage.grdData->setRowCount(0);
    FPackage.grdData->setColumnCount(0);
    FStruct.reset();
}

void TRdfSourceView::LoadFile() {
    const QString name = GetFileName();
    if (name.isEmpty())
        return;
    if (!QFileInfo(name).isFile()) {
        Message(QStringLiteral("Rdf File: \"") + name + QStringLiteral("\" not exists."));
        return;
    }
    {
        TWaitCursor wait;
        FStruct = TRdfFileStructCache::GetFileStruct(name);
        FPreviewRowCount = FStruct->SyntaxName() == QStringLiteral("jsonld") ? 100 : 20;
        FPackage.edtFileData->setPlainText(FilePreview(name, TFileLineCountCache::GetLineCount(name)->Count));
        const QStringList classTypes = FStruct->ClassTypes();
        Quietly([&] {
            FPackage.cbbRdfClassType->clear();
            FPackage.cbbRdfClassType->addItems(classTypes);
            FPackage.rgDataViewAs->SetItemIndex(0);
        });
        // A file too big to load whole is shown and converted as S-P-O only.
        FPackage.rgDataViewAs->setEnabled(FStruct->LoadWhole());
    }
    if (!EventsDisabled())
        DataViewChanged();
}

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
    if (FPackage.cbbRdfClassType->count() > 0)
        Quietly([this] { FPackage.cbbRdfClassType->setCurrentIndex(0); });
    ClassTypeChanged();
}

void TRdfSourceView::ClassTypeChanged() {
    if (!FStruct)
        return;
    FPackage.grdData->setRowCount(0);
    FPackage.grdData->setColumnCount(0);
    {
        TWaitCursor wait;
        FStruct->SetClassType(GetClassType());
        FillPreview();
    }
    DoChange(nullptr);
}

void TRdfSourceView::FillPreview() {
    FStruct->OpenPage(FPreviewRowCount);
    PreviewGrid::FillGridFromRows(FPackage.grdData, FStruct->DisplayNames(), FStruct->Rows(), FPreviewRowCount);
}

void TRdfSourceView::SelectDataMode(const QString& name) {
    // Sessions without a mode read as S-P-O; they show the first view silently.
    const int index = FPackage.rgDataViewAs->IndexOf(name.isEmpty() ? kSpo : name);
    if (index < 0) {
        Message(QStringLiteral("DataMode: \"") + name + QStringLiteral("\" not exists."));
        SetFocusSafely(FPackage.rgDataViewAs);
        return;
    }
    FPackage.rgDataViewAs->SetItemIndex(index);
    DataViewChanged();
}

void TRdfSourceView::SelectClassType(const QString& name) {
    const int index = FPackage.cbbRdfClassType->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        Message(QStringLiteral("RdfClassType: \"") + name + QStringLiteral("\" not exists."));
        SetFocusSafely(FPackage.cbbRdfClassType);
        return;
    }
    Quietly([&] { FPackage.cbbRdfClassType->setCurrentIndex(index); });
    ClassTypeChanged();
}

void TRdfSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    FRdfOptions = DeclaredCast<TRdfSourceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TRdfSourceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TRdfSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TRdfSourceView>(*bundle);
    FRdfView = view.get();
    SetView(std::move(view));
}

void TRdfSourceController::DoSaveSessionOptions() {
    if (!FRdfView || !FRdfOptions)
        return;
    FRdfOptions->SetFileName(FRdfView->GetFileName());
    FRdfOptions->RdfDataMode = FRdfView->GetDataMode();
    FRdfOptions->SetClassType(FRdfView->GetClassType());
}

void TRdfSourceController::DoLoadSessionOptions() {
    if (!FRdfView || !FRdfOptions)
        return;
    const QString file = FRdfOptions->GetFileName();
    const QString mode = FRdfOptions->RdfDataMode;
    const QString classType = FRdfOptions->RdfClassType();
    FRdfView->DisableEvents();
    try {
        FRdfView->SetFileName(file);
        FRdfView->SelectDataMode(mode);
        if (FRdfView->GetDataMode() == kRelational)
            FRdfView->SelectClassType(classType);
    } catch (...) {
        FRdfView->EnableEvents();
        throw;
    }
    FRdfView->EnableEvents();
}

void TRdfSourceController::SetSourceFile(const QString& fileName) {
    if (FRdfView)
        FRdfView->SetFileName(fileName);
}
