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
class TXmlReader;
class TXmlSourceOptions;

// The controls of the XML source page.
class TXmlSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TXmlSourceUIPackage)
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
    QLabel* lblValueNode = nullptr;
    QLabel* lblRows = nullptr;
    QTableWidget* grdSheet = nullptr;
};

// The XML source page's behaviour: the element tree, filled a level at a time
// as nodes expand; choosing a node makes its path the data item and previews
// the records it gives.
class TXmlSourceView : public TDataConvertView {
    QUORLANE_CLASS(TXmlSourceView)
public:
    static constexpr int PreviewRows = 20;

    explicit TXmlSourceView(TXmlSourceUIPackage& package);
    ~TXmlSourceView() override;
    bool Validate() override;

    QString GetFileName() const;
    void SetFileName(const QString& name);
    const QString& DataItem() const { return FDataItem; }
    void SetDataItem(const QString& path);
    int GetSublevel() const;
    void SetSublevel(int level);
    QString GetRecordOn() const;
    void SetRecordOn(const QString& path);

    // False when there is no file to show.
    bool LoadFile();
    void FileChanged();
    void ShowAsChanged();
    void NodeExpanding(QTreeWidgetItem* node);
    void NodeChanged(QTreeWidgetItem* node);
    void SublevelChanged();
    void RecordOnChanged();
    // The page's data item, depth and record-on choice read into the preview.
    void Refresh();
    // As Refresh without a record-on path, then the record-on choices of the records.
    void RefreshFromTree();
    void FillChildren(QTreeWidgetItem* node);
    static QString NodePath(const QTreeWidgetItem* node);

private:
    void FillRootNode();
    void ExpandRoot();
    void ExpandNode(QTreeWidgetItem* node);
    void SelectDataItemPath();
    void Message(const QString& text) const;

    TXmlSourceUIPackage& FPackage;
    std::unique_ptr<TXmlReader> FReader;
    QString FDataItem;
    bool FTreeRefresh = false;
    std::unique_ptr<QObject> FContext;  // ends the tree's connections with the view
};

class TXmlSourceController : public TSourceController {
    QUORLANE_CLASS(TXmlSourceController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    void SetSourceFile(const QString& fileName) override;
    TXmlSourceView* XmlView() const { return FXmlView; }

private:
    TXmlSourceOptions* FXmlOptions = nullptr;
    TXmlSourceView* FXmlView = nullptr;
};
