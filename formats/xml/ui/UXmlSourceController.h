#pragma once
#include <QString>
#include <memory>

#include "formats/xml/UXmlSourceOptions.h"
#include "framework/ui/USourcePageController.h"
#include "framework/ui/USourcePageView.h"

class TXmlReader;

// The controls of the XML source page.
class TXmlSourceUIPackage : public TTreeSourceUIPackage {
    QUORLANE_CLASS(TXmlSourceUIPackage)
};

// The XML source page's behaviour: the element tree, filled a level at a time
// as nodes expand; choosing a node makes its path the data item and previews
// the records it gives.
class TXmlSourceView : public TSourcePageView {
    QUORLANE_CLASS(TXmlSourceView)
public:
    static constexpr int PreviewRows = 20;

    explicit TXmlSourceView(TXmlSourceUIPackage& package);
    ~TXmlSourceView() override;
    bool Validate() override;

    void SetFileName(const QString& name);
    const QString& DataItem() const { return FDataItem; }
    void SetDataItem(const QString& path);
    void SetSublevel(int level);
    void SetRecordOn(const QString& path);

    // False when there is no file to show.
    bool LoadFile();
    void FileChanged();
    void SublevelChanged();
    void RecordOnChanged();
    // The page's data item, depth and record-on choice read into the preview.
    void Refresh();
    // As Refresh without a record-on path, then the record-on choices of the records.
    void RefreshFromTree();
    static QString NodePath(const QTreeWidgetItem* node);
    // The node's children: one for every record tag candidate of its path.
    void FillChildren(QTreeWidgetItem* node);
    // The node's path becomes the data item; the preview and the record-on
    // choices follow.
    void NodeChanged(QTreeWidgetItem* node);

private:
    // The file's first lines, with its line count, into the text viewer.
    void LoadFileContent(const QString& name);
    void FillRootNode();
    // Expands the top node and selects the node of the records the page proposes.
    void ExpandRoot();
    void SelectDataItemPath();
    // The node of a data item path, each node on the way filled and opened;
    // null for a segment the tree lacks (named in a message when tell).
    QTreeWidgetItem* OpenPath(const QString& path, bool tell);

    TXmlSourceUIPackage& FPackage;
    std::unique_ptr<TXmlReader> FReader;
    QString FDataItem;
    bool FTreeRefresh = false;
};

class TXmlSourceController : public TSourcePageController<TXmlSourceOptions, TXmlSourceUIPackage, TXmlSourceView> {
    QUORLANE_CLASS(TXmlSourceController)
public:
    TXmlSourceView* XmlView() const { return PageView(); }

protected:
    void SaveToOptions(TXmlSourceView& view, TXmlSourceOptions& options) override;
    void LoadFromOptions(TXmlSourceView& view, TXmlSourceOptions& options) override;
};
