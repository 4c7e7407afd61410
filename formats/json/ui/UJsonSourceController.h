#pragma once
#include <QString>
#include <memory>

#include "formats/json/UJsonSourceOptions.h"
#include "framework/ui/USourcePageController.h"
#include "framework/ui/USourcePageView.h"

class TJsonFormatDetector;
class TJsonReader;

// The controls of the JSON source page: those of a tree page and the array data mode.
class TJsonSourceUIPackage : public TTreeSourceUIPackage {
    QUORLANE_CLASS(TJsonSourceUIPackage)
public:
    void Bind(QWidget* form) override;
    QComboBox* cbbArrayDataMode = nullptr;
};

// The JSON source page's behaviour: a tree of the file's data items, filled a
// level at a time as nodes expand; choosing a node makes its path the data
// item and previews the records it gives.
class TJsonSourceView : public TSourcePageView {
    QUORLANE_CLASS(TJsonSourceView)
public:
    static constexpr int PreviewRows = 20;
    // Entries of a node listed before a "{}" entry becomes "...".
    static constexpr int MaxListed = 20;

    explicit TJsonSourceView(TJsonSourceUIPackage& package);
    ~TJsonSourceView() override;
    bool Validate() override;

    void SetFileName(const QString& name);
    const QString& SelectedDataItem() const { return FSelectedDataItem; }
    void SetDataItem(const QString& path);
    void SetSublevel(int level);
    void SetRecordOn(const QString& path);
    QString GetArrayDataMode() const;
    void SetArrayDataMode(const QString& mode);

    void LoadFile();
    void FileNameChanged();
    void SublevelChanged();
    void RecordOnChanged();
    void ArrayDataModeChanged();
    void RefreshPreview();
    void RefreshWithRecordOnList();
    QString RootNodeText(const QString& fileName);
    static QString NodePath(const QTreeWidgetItem* node);
    // The node's children: the data item names of its path.
    void ExpandNode(QTreeWidgetItem* node);
    // The node's path becomes the data item; the preview and the record-on
    // choices follow.
    void NodeSelected(QTreeWidgetItem* node);

private:
    // An empty tree with one root node, "[]" or "{}" as the file holds.
    void BuildRootNode();
    void ExpandFirstLevel();
    void NavigateToDataItem();

    TJsonSourceUIPackage& FPackage;
    std::unique_ptr<TJsonReader> FPreviewReader;
    std::unique_ptr<TJsonFormatDetector> FFormatDetector;
    QString FSelectedDataItem;
    bool FRefreshingRecordOnList = false;
};

// The page's bundle as a TJsonSourceUIPackage; any other class raises the
// cast error naming it.
TJsonSourceUIPackage* CastToJsonSourceUIPackage(TPartUIPackage* package);

class TJsonSourceController : public TSourcePageController<TJsonSourceOptions, TJsonSourceUIPackage, TJsonSourceView> {
    QUORLANE_CLASS(TJsonSourceController)
public:
    TJsonSourceView* JsonView() const { return PageView(); }

protected:
    TJsonSourceUIPackage* CastPackage(TPartUIPackage* package) override { return CastToJsonSourceUIPackage(package); }
    void SaveToOptions(TJsonSourceView& view, TJsonSourceOptions& options) override;
    void LoadFromOptions(TJsonSourceView& view, TJsonSourceOptions& options) override;
};
