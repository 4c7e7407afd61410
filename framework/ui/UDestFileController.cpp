/*
 * Joins the file name and encoding controls of a destination page to TDestFileOptions. Bind finds
 * the controls on the form, the view reads, fills and checks them, and the controller copies
 * values between view and options. A page may have no file edit; the view then gives an empty
 * name, passes validation and ignores proposals and file types. FProposedName remembers the last
 * name that was loaded or proposed, which sets it apart from one the user typed.
 */
#include "framework/ui/UDestFileController.h"

#include <QComboBox>
#include <QFileInfo>

#include "framework/core/UFileUtil.h"
#include "framework/core/USystemUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UDestFileOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

void TDestFileUIPackage::Bind(QWidget* form) {
    QLineEdit* edit = FindOptional<QLineEdit>(form, QStringLiteral("edtDataFile"));
    // A plain QLineEdit of this name is an error, as the view needs TFileNameEdit's own members; a
    // missing edit is allowed and stays null.
    edtDataFile = dynamic_cast<TFileNameEdit*>(edit);
    if (edit && !edtDataFile)
        ThrowControlClass(edit, "TFileNameEdit");
    cbbEncoding = FindRequired<QComboBox>(form, QStringLiteral("cbbEncoding"));
}

TFileDestUIPackage::TFileDestUIPackage(const QString& destType)
    : FDestType(destType), FDestFile(std::make_unique<TDestFileUIPackage>()) {}

TFileDestUIPackage::~TFileDestUIPackage() = default;

void TFileDestUIPackage::AfterConstruction() {
    // Without a type there is no export part, and Bind serves the file part alone.
    if (FDestType.isEmpty())
        return;
    FExport = TRttiUtil::CheckedCast<TPartUIPackage>(ConvertFactory().NewFileExportUIPackage(FDestType));
}

void TFileDestUIPackage::Bind(QWidget* form) {
    FDestFile->Bind(form);
    if (FExport)
        FExport->Bind(form);
}

TDestFileView::TDestFileView(TDestFileUIPackage& package) : FFile(package.edtDataFile), FEncoding(package.cbbEncoding) {
    SetEvent(FEncoding, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
    RegisterEvent(FEncoding, QStringLiteral("OnChange"));
    if (FFile) {
        FFile->SaveMode = true;
        SetEvent(FFile, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
        RegisterEvent(FFile, QStringLiteral("OnChange"));
    }
}

bool TDestFileView::Validate() {
    if (!FFile)
        return true;
    const QString name = GetFileName();
    if (name.isEmpty()) {
        UiServices().ShowMessage(FFile->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Please input data file name."));
        SetFocusSafely(FFile);
        return false;
    }
    // Nothing is written before the run: a missing folder is made, the rest only checked.
    const QString error = CheckFileWritable(name, true);
    if (error.isEmpty())
        return true;
    UiServices().ShowMessage(FFile->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("Can not create data file \"") + name + QStringLiteral("\" : ") + error);
    SetFocusSafely(FFile);
    return false;
}

// Trimmed, so blanks alone count as no name in Validate.
QString TDestFileView::GetFileName() const { return FFile ? FFile->FileName().trimmed() : QString(); }

void TDestFileView::SetFileName(const QString& name) {
    if (FFile)
        FFile->SetFileName(name);
}

QString TDestFileView::GetEncoding() const { return FEncoding->currentText(); }

void TDestFileView::SetEncoding(const QString& name) {
    // Options that name no encoding keep the page's default.
    if (name.isEmpty())
        return;
    // The case must match: "utf-8" does not find "UTF-8". A name the list lacks gives index -1,
    // which clears the selection.
    FEncoding->setCurrentIndex(FEncoding->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TDestFileView::ProposeFileName(const QString& name) {
    if (!FFile)
        return;
    // Separators become underscores, so the name cannot add a folder: with "/out/old.csv" in the
    // edit and default extension "csv", "Dbo/Orders*" becomes "/out/dbo_orders_.csv".
    QString cleaned = name;
    for (QChar c : {u'*', u'\\', u'/', u'|'})
        cleaned.replace(c, u'_');
    cleaned.remove(u'"');
    cleaned = cleaned.toLower();
    const QString current = FFile->FileName();
    const qsizetype slash = current.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? current.left(slash + 1) : DocumentsFolder() + u'/';
    FFile->SetFileName(folder + cleaned + u'.' + FFile->DefaultExt);
}

void TDestFileView::SetFileType(const QString& typeName) {
    if (!FFile)
        return;
    FFile->DefaultExt = FileTypeToExt(typeName);
    FFile->Filter = TFileNameEdit::QtFilter(FileTypeToFilter(typeName));
    const QString name = FFile->FileName();
    // Only an extension of the name itself: a dot in a folder name stays.
    const qsizetype dot = name.lastIndexOf(u'.');
    // For "orders" both positions are -1, so a name without an extension gets none. In
    // "/data.v1/orders" the dot at 5 lies before the slash at 8 and the name stays;
    // "/data.v1/orders.csv" gets the new extension.
    if (!name.isEmpty() && dot > name.lastIndexOf(u'/'))
        FFile->SetFileName(name.left(dot) + u'.' + FFile->DefaultExt);
}

void TDestFileController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FDestOptions = DeclaredCast<TDestFileOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TDestFileController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TDestFileUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TDestFileView>(*bundle);
    // The base owns the view; this pointer is the same object under its own type.
    FDestView = view.get();
    SetView(std::move(view));
    // Works only when SetOptions ran before Init. Empty options take the name already on the page,
    // so the next load does not blank the edit.
    if (FDestOptions && FDestOptions->DestFile.isEmpty())
        FDestOptions->DestFile = FDestView->GetFileName();
}

void TDestFileController::DoLoadSessionOptions() {
    if (!FDestView || !FDestOptions)
        return;
    // With events on, setting the file name would save the view at once and put the old encoding
    // over the one about to be loaded.
    FDestView->Quietly([this] {
        FDestView->SetFileName(FDestOptions->DestFile);
        FDestView->SetEncoding(FDestOptions->Encoding);
    });
    // A session's name follows a new source as a proposal would.
    FProposedName = FDestView->GetFileName();
}

void TDestFileController::DoSaveSessionOptions() {
    if (!FDestView || !FDestOptions)
        return;
    FDestOptions->DestFile = FDestView->GetFileName();
    FDestOptions->Encoding = FDestView->GetEncoding();
}

void TDestFileController::ProposeFileName(const QString& name, bool overUserName) {
    if (!FDestView)
        return;
    const QString current = FDestView->GetFileName();
    // After loading "/out/a.csv" the edit equals FProposedName and may be replaced; once the user
    // types "/out/mine.csv" they differ and the name stays. An empty edit takes any proposal.
    if (!overUserName && !current.isEmpty() && current != FProposedName)
        return;
    FDestView->ProposeFileName(name);
    // Read back from the view, because the next comparison needs the full name with folder and
    // extension.
    FProposedName = FDestView->GetFileName();
}

void TDestFileController::SetFileType(const QString& typeName) {
    if (FDestView)
        FDestView->SetFileType(typeName);
}
