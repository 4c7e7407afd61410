#pragma once
#include <QString>
#include <memory>

#include "formats/rdf/URdfSourceOptions.h"
#include "framework/ui/USourcePageController.h"
#include "framework/ui/USourcePageView.h"
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TFileNameEdit;
class TRadioGroup;
class TRdfFileStruct;

// The controls of the RDF source page. On a page of a file set the file edit
// and its label may be missing; a file edit that is there is disabled.
class TRdfSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TRdfSourceUIPackage)
public:
    void Bind(QWidget* form) override;
    QLabel* lblDataFile = nullptr;
    TFileNameEdit* edtDataFile = nullptr;
    TRadioGroup* rgDataViewAs = nullptr;
    QLabel* lblRdfClassType = nullptr;
    QComboBox* cbbRdfClassType = nullptr;
    QPlainTextEdit* edtFileData = nullptr;
    QTableWidget* grdData = nullptr;
};

// The RDF source page's behaviour: the file's text, its rows as S-P-O or one
// row per subject of a chosen class, previewed from the file's cached load.
class TRdfSourceView : public TSourcePageView {
    QUORLANE_CLASS(TRdfSourceView)
public:
    explicit TRdfSourceView(TRdfSourceUIPackage& package);
    ~TRdfSourceView() override;
    bool Validate() override;

    void SetFileName(const QString& name);
    QString GetDataMode() const;
    QString GetClassType() const;
    void SelectDataMode(const QString& name);
    void SelectClassType(const QString& name);

    void ClearView();
    void LoadFile();
    void DataViewChanged();
    void ClassTypeChanged();
    void FillPreview();
    int PreviewRowCount() const { return FPreviewRowCount; }
    TRdfFileStruct* FileStruct() const { return FStruct.get(); }

private:
    TRdfSourceUIPackage& FPackage;
    int FPreviewRowCount = 20;
    std::shared_ptr<TRdfFileStruct> FStruct;
    std::unique_ptr<QObject> FContext;  // ends the radio group's connection with the view
};

class TRdfSourceController : public TSourcePageController<TRdfSourceOptions, TRdfSourceUIPackage, TRdfSourceView> {
    QUORLANE_CLASS(TRdfSourceController)
public:
    TRdfSourceView* RdfView() const { return PageView(); }

protected:
    void SaveToOptions(TRdfSourceView& view, TRdfSourceOptions& options) override;
    void LoadFromOptions(TRdfSourceView& view, TRdfSourceOptions& options) override;
};
