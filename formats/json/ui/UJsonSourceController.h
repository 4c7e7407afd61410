#pragma once
#include <QString>
#include <memory>

#include "framework/ui/USourceController.h"
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFileNameEdit;
class TJsonFormatDetector;
class TJsonReader;
class TJsonSourceOptions;

// The controls of the JSON source page.
class TJsonSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TJsonSourceUIPackage)
public:
    // Every control is required; on a page of a file set the file edit is disabled.
    void Bind(QWidget* form) override;
    QLabel* lblDataFile = nullptr;
    TFileNameEdit* edtDataFile = nullptr;
    QComboBox* cbbShowAs = nullptr;
    QPlainTextEdit* edtFileContent = nullptr;
    QTreeWidget* tvNodes = nullptr;
    QComboBox* cbbSublevel = nullptr;
    QComboBox* cbbRecordOn = nullptr;
    QComboBox* cbbArrayDataMode = nullptr;
    QLabel* lblValueNode = nullptr;
    QLabel* lblRows = nullptr;
    QTableWidget* grdSheet = nullptr;
};

// The JSON source page's behaviour: a tree of the file's data items, filled a
// level at a time as nodes expand; choosing a node makes its path the data
// item and previews the records it gives.
class TJsonSourceView : public TDataConvertView {
    QUORLANE_CLASS(TJsonSourceView)
public:
    static constexpr int PreviewRows = 20;
    // Entries of a node listed before a "{}" entry becomes "...".
    static constexpr int MaxListed = 20;

    explicit TJsonSourceView(TJsonSourceUIPackage& package);
    ~TJsonSourceView() override;
    bool Validate() override;

    QString GetFileName() const;
    void SetFileName(const QString& name);
    const QString& SelectedDataItem() const { return FSelectedDataItem; }
    void SetDataItem(const QString& path);
    int GetSublevel() const;
    void SetSublevel(int level);
    QString GetRecordOn() const;
    void SetRecordOn(const QString& path);
    bool HasRecordOnChoice(const QString& path) const;
    QString GetArrayDataMode() const;
    void SetArrayDataMode(const QString& mode);

    void LoadFile();
    void FileNameChanged();
    void ShowAsChanged();
    void NodeExpanding(QTreeWidgetItem* node);
    void NodeSelected(QTreeWidgetItem* node);
    void SublevelChanged();
    void RecordOnChanged();
    void ArrayDataModeChanged();
    void RefreshPreview();
    void RefreshWithRecordOnList();
    void ExpandNode(QTreeWidgetItem* node);
    QString RootNodeText(const QString& fileName);
    static QString NodePath(const QTreeWidgetItem* node);

private:
    void BuildRootNode();
    void ExpandFirstLevel();
    // Fills the node and expands it.
    void Open(QTreeWidgetItem* node);
    void NavigateToDataItem();
    void Message(const QString& text) const;

    TJsonSourceUIPackage& FPackage;
    std::unique_ptr<TJsonReader> FPreviewReader;
    std::unique_ptr<TJsonFormatDetector> FFormatDetector;
    QString FSelectedDataItem;
    bool FRefreshingRecordOnList = false;
    bool FWalking = false;  // a walk to a data item expands without selecting
    std::unique_ptr<QObject> FContext;  // ends the tree's connections with the view
};

class TJsonSourceController : public TSourceController {
    QUORLANE_CLASS(TJsonSourceController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    void SetSourceFile(const QString& fileName) override;
    TJsonSourceView* JsonView() const { return FJsonView; }

private:
    TJsonSourceOptions* FJsonOptions = nullptr;
    TJsonSourceView* FJsonView = nullptr;
};
