/*
 * Declares the three layers of the source folder page: a package of control pointers, a view that
 * works on them and a controller that links the view to the options. The view refers to the
 * package without owning it, and the controller keeps plain pointers to the view and the options.
 * Objects are therefore set up in the order package, view, controller link.
 */
#pragma once
#include <QPointer>
#include <memory>

#include "framework/model/UFolderScanner.h"
#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TFileNameEdit;
class TFolderChoiceOptions;

// The source folder page's controls; all required except lblFirstFile.
class TFolderChoiceUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TFolderChoiceUIPackage)
public:
    // Fills the pointers below, which are null until then. The view's constructor uses them
    // without a test, so it needs a bound package.
    void Bind(QWidget* form) override;
    TFileNameEdit* edtDataFolder = nullptr;
    QComboBox* cbbFilter = nullptr;
    QCheckBox* chkRecursive = nullptr;
    QPushButton* btnPreview = nullptr;
    QLabel* hintPreview = nullptr;
    QLabel* lblFileCount = nullptr;
    QLabel* lblFirstFile = nullptr;
    QCheckBox* chkFileNameAsColumn = nullptr;
    QCheckBox* chkWithoutExt = nullptr;
    QCheckBox* chkMoveFiles = nullptr;
    QLabel* lblMoveToFolder = nullptr;
    TFileNameEdit* edtMoveToFolder = nullptr;
};

// The folder, filter and move settings on the page, with a scan of its own for
// the preview count.
class TFolderChoiceView : public TDataConvertView {
    QUORLANE_CLASS(TFolderChoiceView)
public:
    explicit TFolderChoiceView(TFolderChoiceUIPackage& package);
    ~TFolderChoiceView() override;
    // May rescan the folder, so it can take time on a large tree; true means that at least one
    // file was found.
    bool Validate() override;

    QString GetFolder() const;
    // An empty folder says so and focuses the edit instead.
    void SetFolder(const QString& folder);
    QString GetFilter() const;
    void SetFilter(const QString& filter);
    bool GetRecursive() const;
    void SetRecursive(bool value);
    bool GetFileNameAsColumn() const;
    void SetFileNameAsColumn(bool value);
    bool GetWithoutExt() const;
    void SetWithoutExt(bool value);
    bool GetMoveFiles() const;
    void SetMoveFiles(bool value);
    QString GetMoveToFolder() const;
    void SetMoveToFolder(const QString& folder);
    void SetFileCount(int count);
    void SetFirstFileText(const QString& text);

    void OptionsChanged();
    void PreviewClick();
    // The result belongs to the last preview or validation and is cleared by OptionsChanged.
    const TFolderScanner& Scanner() const { return FScanner; }

private:
    void Rescan();
    void ShowHint(const QString& text);
    void HideHint();

    // Held by reference, so the package has to outlive the view.
    TFolderChoiceUIPackage& FPackage;
    TFolderScanner FScanner;
    // QTimer is just forward-declared here, and unique_ptr needs the full type to delete it. That
    // is why the destructor is defined in the source file.
    std::unique_ptr<QTimer> FHintTimer;
};

// Moves the folder settings between the page and the folder options.
class TFolderChoiceController : public TDataConvertController {
    QUORLANE_CLASS(TFolderChoiceController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    TFolderChoiceOptions* FolderOptions() const { return FFolderOptions; }
    TFolderChoiceView* FolderView() const { return FFolderView; }

private:
    TFolderChoiceOptions* FFolderOptions = nullptr;
    // Not owned: InitUI sets it and passes ownership of the view to SetView. It is null before
    // InitUI.
    TFolderChoiceView* FFolderView = nullptr;
};
