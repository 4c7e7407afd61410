/*
 * Drives the XML source page: it shows the file's text and element tree, turns the chosen node
 * into a data item path and previews the records that path gives. Loading a file rebuilds the tree
 * from the root element, and child names are read from the file later, node by node. One reader
 * serves the whole page, so the root, child and preview reads each close it and call InitFile
 * before setting their own fields. The controller copies the settings between view and options,
 * file first, since the tree depends on it.
 */
#include "formats/xml/ui/UXmlSourceController.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include "formats/xml/UXmlReader.h"
#include "framework/core/UFileUtil.h"
#include "framework/engine/UFileLineCountCache.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

TXmlSourceView::TXmlSourceView(TXmlSourceUIPackage& package)
    : TSourcePageView(package.Controls(), QStringLiteral("Xml")), FPackage(package),
      FReader(std::make_unique<TXmlReader>()) {
    SetEvent(FPackage.edtDataFile, QStringLiteral("OnChange"), [this](QObject*) { FileChanged(); });
    SetEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"), [this](QObject*) { SublevelChanged(); });
    SetEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"), [this](QObject*) { RecordOnChanged(); });
    RegisterEvent(FPackage.edtDataFile, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"));
    SetTreeEvents([this](QTreeWidgetItem* node) { FillChildren(node); },
                  [this](QTreeWidgetItem* node) { NodeChanged(node); });
}

TXmlSourceView::~TXmlSourceView() = default;

bool TXmlSourceView::Validate() { return ValidateFileName(false); }

// Loads the file without calling DoChange itself, unlike FileChanged, which reports a change once
// the load has succeeded.
void TXmlSourceView::SetFileName(const QString& name) {
    PutFileName(name);
    LoadFile();
}

void TXmlSourceView::FileChanged() {
    // A missing file has had its message; its source has no sample to read.
    if (!GetFileName().isEmpty() && LoadFile())
        DoChange(FPackage.edtDataFile);
}

bool TXmlSourceView::LoadFile() {
    const QString name = GetFileName();
    if (name.isEmpty())
        return false;
    if (!CheckFile(name, true)) {
        SetFocusSafely(FPackage.edtDataFile);
        return false;
    }
    TWaitCursor wait;
    LoadFileContent(name);
    FillRootNode();
    ExpandRoot();
    return true;
}

void TXmlSourceView::LoadFileContent(const QString& name) {
    FPackage.edtFileContent->setPlainText(FilePreview(name, TFileLineCountCache::GetLineCount(name)->Count));
}

void TXmlSourceView::FillRootNode() {
    // The old nodes go before the reader turns to the new file, so no node of the previous file
    // remains beside the new root.
    Quietly([this] { FPackage.tvNodes->clear(); });
    FReader->Close();
    FReader->InitFile(GetFileName());
    FReader->ReadRootName();
    NewRootNode(u'<' + FReader->RootName() + u'>');
}

void TXmlSourceView::ExpandRoot() {
    QTreeWidget* tree = FPackage.tvNodes;
    QTreeWidgetItem* top = tree->topLevelItem(0);
    if (!top)
        return;
    OpenNode(top);
    // The records a session without a data item converts, as the command line proposes them.
    QString why;
    const QString proposed = FReader->ProposeDataItem(why);
    QTreeWidgetItem* node = nullptr;
    if (!proposed.isEmpty())
        Walk([&] { node = OpenPath(proposed, false); });
    // When the proposal is the root itself, or cannot be found in the tree, no node is made
    // current here.
    if (node && node != top)
        tree->setCurrentItem(node);
    tree->scrollToTop();
}

QTreeWidgetItem* TXmlSourceView::OpenPath(const QString& path, bool tell) {
    QTreeWidgetItem* node = FPackage.tvNodes->topLevelItem(0);
    if (!node)
        return nullptr;
    OpenNode(node);
    const QStringList segments = path.split(u'|');
    // Starts at 1 because segment 0 stands for the root node, already in hand; its name is not
    // compared. For "<a>|<b>|c" the loop looks for "<b>" and then "<c>". An empty path splits into
    // one segment, so the root is returned.
    for (qsizetype i = 1; i < segments.size(); ++i) {
        QString segment = segments[i];
        // Node texts carry angle brackets, so a path segment written without them is wrapped
        // before the comparison.
        if (!segment.contains(u'<'))
            segment = u'<' + segment + u'>';
        QTreeWidgetItem* child = FindChildByText(node, segment);
        if (!child) {
            if (tell)
                Message(QStringLiteral("Node: \"") + segment + QStringLiteral("\" not exists."));
            return nullptr;
        }
        node = child;
        OpenNode(node);
    }
    return node;
}

void TXmlSourceView::FillChildren(QTreeWidgetItem* node) {
    // A node that already has children is left alone, so opening it again adds no duplicates. One
    // without any is read from the file each time.
    if (!node || node->childCount() > 0)
        return;
    TWaitCursor wait;
    FReader->Close();
    FReader->InitFile(GetFileName());
    // The node's own path is set as the data item, so the candidates the reader collects are the
    // names to show below that node.
    FReader->DataItem = NodePath(node);
    FReader->FillRecordTagCandidates();
    QStringList names = FReader->RecordTagCandidates();
    FReader->Close();
    for (QString& name : names)
        name = u'<' + name + u'>';
    AddChildNodes(node, names);
}

// Builds the path by recursion from the root down, joined by "|": node "<b>" under root "<a>"
// gives "<a>|<b>". OpenPath splits the same form again.
QString TXmlSourceView::NodePath(const QTreeWidgetItem* node) {
    if (!node)
        return {};
    if (!node->parent())
        return node->text(0);
    return NodePath(node->parent()) + u'|' + node->text(0);
}

void TXmlSourceView::NodeChanged(QTreeWidgetItem* node) {
    if (!node)
        return;
    FDataItem = NodePath(node);
    RefreshFromTree();
    DoChange(FPackage.tvNodes);
}

void TXmlSourceView::RefreshFromTree() {
    // The flag makes Refresh leave out the record-on path, which may belong to the previous data
    // item. The new choices are taken from the reader after Refresh has closed it, so they rely on
    // RepeatedNames outlasting Close.
    WhileSet(FTreeRefresh, [this] { Refresh(); });
    if (HasTree())
        SetRecordOnChoices(FReader->RepeatedNames());
}

void TXmlSourceView::Refresh() {
    if (!HasTree())
        return;  // no file shown
    TWaitCursor wait;
    FReader->Close();
    FReader->InitFile(GetFileName());
    FReader->DataItem = FDataItem;
    FReader->Sublevel = GetSublevel();
    FReader->RecordOn = FTreeRefresh ? QString() : GetRecordOn();
    // A record the conversion would refuse is shown as far as it is read.
    FReader->OpenForPreview(PreviewRows);
    // The labels and the grid take their data from the open reader, so Close has to come after
    // them.
    FPackage.lblValueNode->setText(FReader->RecordTag());
    FPackage.lblRows->setText(QString::number(FReader->GetTotalRows()) + QStringLiteral(" Rows"));
    FillGrid(*FReader, PreviewRows);
    FReader->Close();
}

void TXmlSourceView::SublevelChanged() {
    // Without a file name there is nothing to preview, and the change is not reported either.
    if (GetFileName().isEmpty())
        return;
    RefreshFromTree();
    DoChange(FPackage.cbbSublevel);
}

void TXmlSourceView::RecordOnChanged() {
    if (GetFileName().isEmpty())
        return;
    Refresh();
    DoChange(FPackage.cbbRecordOn);
}

void TXmlSourceView::SetDataItem(const QString& path) {
    FDataItem = path;
    // A session without one shows the records the page proposed for the file.
    if (path.isEmpty() && FPackage.tvNodes->currentItem()) {
        // The current node's path takes the place of the empty one, so DataItem, and with it a
        // later save, names the records on show.
        FDataItem = NodePath(FPackage.tvNodes->currentItem());
        Refresh();
        return;
    }
    SelectDataItemPath();
}

void TXmlSourceView::SelectDataItemPath() {
    if (!FPackage.tvNodes->topLevelItem(0))
        return;  // no file: the data item is kept for saving
    // The path is put back after the walk, so the page keeps what was asked for even if opening
    // nodes changed FDataItem or a segment was not found.
    const QString path = FDataItem;
    OpenPath(path, true);
    FDataItem = path;
    Refresh();
}

void TXmlSourceView::SetSublevel(int level) {
    SelectSublevel(level);
    RefreshFromTree();
}

void TXmlSourceView::SetRecordOn(const QString& path) {
    SelectRecordOn(path);
    Refresh();
}

void TXmlSourceController::SaveToOptions(TXmlSourceView& view, TXmlSourceOptions& options) {
    options.SetFileName(view.GetFileName());
    options.SetDataItem(view.DataItem());
    options.Sublevel = view.GetSublevel();
    options.RecordOn = view.GetRecordOn();
}

void TXmlSourceController::LoadFromOptions(TXmlSourceView& view, TXmlSourceOptions& options) {
    // All four values are copied before the first setter runs, so nothing the setters set off can
    // alter what is still to be loaded. The order matters: the file builds the tree, the data item
    // is looked up in it, and SetSublevel renews the record-on choices, so the record-on path goes
    // last.
    const QString file = options.GetFileName();
    const QString dataItem = options.DataItem();
    const int sublevel = options.Sublevel;
    const QString recordOn = options.RecordOn;
    view.SetFileName(file);
    view.SetDataItem(dataItem);
    view.SetSublevel(sublevel);
    view.SetRecordOn(recordOn);
}
