/*
 * Declares the three parts of the INI source page: a bundle of widget pointers, a view that works
 * on them with its own reader, and a controller that ties the view to the source options. The
 * controller builds the view from the bundle in InitUI, and the view keeps the widget pointers, so
 * the widgets must outlive its use of them.
 */
#pragma once
#include <memory>

#include "framework/ui/USourceController.h"
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TFileNameEdit;
class TIniReader;
class TIniSourceOptions;

// The INI source page: file, section, the file's text and the section's record.
class TIniSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TIniSourceUIPackage)
public:
    void Bind(QWidget* form) override;
    QLabel* lblDataFile = nullptr;
    TFileNameEdit* edtDataFile = nullptr;
    QComboBox* cbbSection = nullptr;
    QPlainTextEdit* edtFileData = nullptr;
    QTableWidget* grdData = nullptr;
};

class TIniSourceView : public TDataConvertView {
    QUORLANE_CLASS(TIniSourceView)
public:
    // The row limit passed on when the preview grid is filled.
    static constexpr int PreviewRows = 10;
    explicit TIniSourceView(TIniSourceUIPackage& package);
    ~TIniSourceView() override;
    bool Validate() override;
    QString GetFileName() const;
    void SetFileName(const QString& name);
    QString GetSection() const;
    void SetSection(const QString& name);
    void FileChanged();
    void ClearView();
    void LoadFile();
    // The file's text in the text box.
    void ShowFileText(const QString& fileName);
    // Shows the section and then reports a change; ShowSection alone is for loading stored
    // options.
    void SectionChanged(QObject* sender);
    // The chosen section's record in the preview, without a change.
    void ShowSection();
    void FillPreview();

private:
    // Null on a page without a file edit; the file name is then kept in FReader.
    TFileNameEdit* FFile;
    QComboBox* FSection;
    QPlainTextEdit* FText;
    QTableWidget* FGrid;
    // Serves the section list and the preview only; the options create a reader of their own.
    std::unique_ptr<TIniReader> FReader;
};

class TIniSourceController : public TSourceController {
    QUORLANE_CLASS(TIniSourceController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    void SetSourceFile(const QString& fileName) override;
    TIniSourceView* IniView() const { return FIniView; }

private:
    TIniSourceOptions* FIniOptions = nullptr;
    // Set by InitUI and null before it; not owned here, as SetView receives the owning pointer.
    TIniSourceView* FIniView = nullptr;
};
