/*
 * Shows a JSON file as a tree, previews the records of the chosen node and moves the page's
 * choices to and from the source options. Loading a file builds the root and opens the first
 * level; a selected node becomes a data item path, which the preview reader opens. One reader
 * serves both the tree and the preview, so each use closes it before setting it up again. Changes
 * of node, sublevel or array mode also rebuild the record-on choices, while a change of record-on
 * refreshes the preview alone.
 */
#include "formats/json/ui/UJsonSourceController.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include "formats/json/UJsonFormatDetector.h"
#include "formats/json/UJsonReader.h"
#include "formats/json/UJsonUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

namespace {

const QString kFlat = QStringLiteral("Flat Array Items");

}  // namespace

TJsonSourceUIPackage* CastToJsonSourceUIPackage(TPartUIPackage* package) {
    return DeclaredCast<TJsonSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
}

void TJsonSourceUIPackage::Bind(QWidget* form) {
    TTreeSourceUIPackage::Bind(form);
    cbbArrayDataMode = FindRequired<QComboBox>(form, QStringLiteral("cbbArrayDataMode"));
}

TJsonSourceView::TJsonSourceView(TJsonSourceUIPackage& package)
    : TSourcePageView(package.Controls(), QStringLiteral("Json")), FPackage(package),
      FPreviewReader(std::make_unique<TJsonReader>()), FFormatDetector(std::make_unique<TJsonFormatDetector>()) {
    SetEvent(FPackage.edtDataFile, QStringLiteral("OnChange"), [this](QObject*) { FileNameChanged(); });
    SetEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"), [this](QObject*) { SublevelChanged(); });
    SetEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"), [this](QObject*) { RecordOnChanged(); });
    SetEvent(FPackage.cbbArrayDataMode, QStringLiteral("OnChange"), [this](QObject*) { ArrayDataModeChanged(); });
    RegisterEvent(FPackage.edtDataFile, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"));
    SetTreeEvents([this](QTreeWidgetItem* node) { ExpandNode(node); },
                  [this](QTreeWidgetItem* node) { NodeSelected(node); });
}

TJsonSourceView::~TJsonSourceView() = default;

bool TJsonSourceView::Validate() { return ValidateFileName(true); }

void TJsonSourceView::SetFileName(const QString& name) {
    PutFileName(name);
    LoadFile();
}

void TJsonSourceView::FileNameChanged() {
    if (!GetFileName().isEmpty())
        LoadFile();
}

void TJsonSourceView::LoadFile() {
    const QString name = GetFileName();
    if (name.isEmpty() || !CheckFile(name, true))
        return;
    ShowFilePreview(name);
    // The root must exist before the first level is opened, since ExpandFirstLevel starts from the
    // tree's first top-level item.
    BuildRootNode();
    ExpandFirstLevel();
}

void TJsonSourceView::BuildRootNode() { NewRootNode(RootNodeText(GetFileName())); }

QString TJsonSourceView::RootNodeText(const QString& fileName) {
    // Objects that simply follow one another have no array around them in the file, yet they get
    // the root "[]" like a true array. The root's text is also the start of each data item path.
    if (IsJsonArrayFile(fileName) || FFormatDetector->IsOneLinePerObject(fileName) ||
        FFormatDetector->IsMultiLineObjects(fileName))
        return QStringLiteral("[]");
    return QStringLiteral("{}");
}

void TJsonSourceView::ExpandFirstLevel() {
    QTreeWidget* tree = FPackage.tvNodes;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root)
        return;
    OpenNode(root);
    // For an array the first object is opened to show its members, but the root stays current, so
    // the data item is the whole array. For an object with a single member, that member becomes
    // current instead.
    if (root->text(0) == QStringLiteral("[]") && root->childCount() > 0 &&
        root->child(0)->text(0) == QStringLiteral("{}")) {
        OpenNode(root->child(0));
        tree->setCurrentItem(root);
    } else if (root->text(0) == QStringLiteral("{}") && root->childCount() == 1) {
        tree->setCurrentItem(root->child(0));
    }
    tree->scrollToTop();
}

void TJsonSourceView::ExpandNode(QTreeWidgetItem* node) {
    // Children are read once: a node that has them is not read again, while a childless one is
    // read at each expansion.
    if (!node || node->childCount() > 0)
        return;
    TWaitCursor wait;
    FPreviewReader->Close();
    FPreviewReader->InitFile(GetFileName());
    FPreviewReader->DataItem = NodePath(node);
    QStringList names;
    try {
        FPreviewReader->Open();
        names = FPreviewReader->DataItemNames();
    } catch (...) {
        FPreviewReader->Close();
        throw;
    }
    FPreviewReader->Close();
    // Only "{}" items count against MaxListed; named members are not held to it, however many
    // there are.
    AddChildNodes(node, names,
                  [](int i, const QString& name) { return name == QStringLiteral("{}") && i >= MaxListed; });
}

QString TJsonSourceView::NodePath(const QTreeWidgetItem* node) {
    if (!node)
        return {};
    const QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return node->text(0);
    const QString text = node->text(0);
    // Unnamed items are told apart by their position under the parent, named ones by their text.
    // The member "Items" of the second object under the root "[]" gives "[]^1|Items".
    if (text == QStringLiteral("{}") || text == QStringLiteral("..."))
        return NodePath(parent) + u'^' + QString::number(parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)));
    return NodePath(parent) + u'|' + text;
}

void TJsonSourceView::NodeSelected(QTreeWidgetItem* node) {
    if (!node)
        return;
    FSelectedDataItem = NodePath(node);
    RefreshWithRecordOnList();
    DoChange(FPackage.tvNodes);
}

void TJsonSourceView::SublevelChanged() {
    if (GetFileName().isEmpty())
        return;
    RefreshWithRecordOnList();
    DoChange(FPackage.cbbSublevel);
}

void TJsonSourceView::RecordOnChanged() {
    if (GetFileName().isEmpty())
        return;
    // The record-on list is left as it is here: refilling it would disturb the very choice that
    // was just made.
    RefreshPreview();
    DoChange(FPackage.cbbRecordOn);
}

void TJsonSourceView::ArrayDataModeChanged() {
    if (GetFileName().isEmpty())
        return;
    RefreshWithRecordOnList();
    DoChange(FPackage.cbbArrayDataMode);
}

void TJsonSourceView::RefreshPreview() {
    // Closed before the early return too, so the reader does not stay on a former file when there
    // is nothing to preview.
    FPreviewReader->Close();
    if (!HasTree() || FSelectedDataItem.isEmpty())
        return;  // no file shown, or no data item chosen
    TWaitCursor wait;
    FPreviewReader->InitFile(GetFileName());
    FPreviewReader->DataItem = FSelectedDataItem;
    FPreviewReader->Sublevel = GetSublevel();
    FPreviewReader->ArrayDataMode = GetArrayDataMode();
    // While the choices are being rebuilt the old record-on is left out, as it may belong to
    // another node or array mode.
    FPreviewReader->RecordOn = FRefreshingRecordOnList ? QString() : GetRecordOn();
    try {
        FPreviewReader->Open();
        FPackage.lblValueNode->setText(FPreviewReader->LastSegment());
        QString rows = QString::number(FPreviewReader->GetTotalRows()) + QStringLiteral(" Rows");
        if (FPreviewReader->IsTotalEstimated())
            rows += QStringLiteral(" (estimated)");
        FPackage.lblRows->setText(rows);
        // The grid is filled from the open reader, so this has to come before Close.
        FillGrid(*FPreviewReader, PreviewRows);
    } catch (...) {
        FPreviewReader->Close();
        throw;
    }
    FPreviewReader->Close();
}

void TJsonSourceView::RefreshWithRecordOnList() {
    WhileSet(FRefreshingRecordOnList, [this] { RefreshPreview(); });
    // RefreshPreview has closed the reader by now, so the array column paths have to outlast
    // Close.
    SetRecordOnChoices(FPreviewReader->ArrayColumnPaths());
    // Record-on does not apply to flat array items, so the choice is disabled in that mode.
    FPackage.cbbRecordOn->setEnabled(GetArrayDataMode() != kFlat);
}

void TJsonSourceView::SetDataItem(const QString& path) {
    FSelectedDataItem = path;
    NavigateToDataItem();
}

void TJsonSourceView::NavigateToDataItem() {
    QTreeWidgetItem* node = FPackage.tvNodes->topLevelItem(0);
    if (!node)
        return;  // no file: the data item is kept for saving
    Walk([&] {
        OpenNode(node);
        // With "[]^1|Items" the first segment names the root, so only its index applies and the
        // walk moves to the root's second child. "Items" is then looked up by text under that
        // child.
        const QStringList segments = FSelectedDataItem.split(u'|');
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString& segment = segments[i];
            // A bare "{}" or "[]" is no step of its own: the walk stays on the current node.
            if (segment == QStringLiteral("{}") || segment == QStringLiteral("[]"))
                continue;
            QString name = segment;
            int index = -1;
            if (const qsizetype caret = segment.indexOf(u'^'); caret >= 0) {
                name = segment.left(caret);
                // A text after "^" that is not a number gives 0, which is the first child.
                index = segment.mid(caret + 1).toInt();
            }
            // The root's own index ("[]^0|Items") applies to the root node.
            if (i > 0 || name != node->text(0)) {
                QTreeWidgetItem* child = FindChildByText(node, name);
                // The walk stops at the last node found, but FSelectedDataItem keeps the full
                // path.
                if (!child) {
                    Message(QStringLiteral("Node: \"") + name + QStringLiteral("\" not exists."));
                    break;
                }
                node = child;
                // Opened before the next step, because the next segment or index is looked up
                // among this node's children.
                OpenNode(node);
            }
            if (index >= 0) {
                // Index 2 needs at least three children.
                if (node->childCount() < index + 1) {
                    Message(QStringLiteral("Node \"") + name + QStringLiteral("\" child count is ") +
                            QString::number(node->childCount()) + QStringLiteral(", index is ") +
                            QString::number(index));
                    break;
                }
                node = node->child(index);
                OpenNode(node);
            }
        }
    });
    // The preview follows the stored path, not the node the walk reached.
    RefreshPreview();
}

void TJsonSourceView::SetSublevel(int level) {
    SelectSublevel(level);
    RefreshWithRecordOnList();
}

void TJsonSourceView::SetRecordOn(const QString& path) {
    SelectRecordOn(path);
    RefreshPreview();
}

QString TJsonSourceView::GetArrayDataMode() const { return FPackage.cbbArrayDataMode->currentText(); }

void TJsonSourceView::SetArrayDataMode(const QString& mode) {
    // The match is exact and case-sensitive. An unknown mode is reported and an empty one passed
    // over in silence; both leave the choice unchanged, and the refresh follows either way.
    const int index = FPackage.cbbArrayDataMode->findText(mode, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FPackage.cbbArrayDataMode->setCurrentIndex(index);
    else if (!mode.isEmpty())
        Message(QStringLiteral("Can not set Array Data \"") + mode + QStringLiteral("\"."));
    RefreshWithRecordOnList();
}

void TJsonSourceController::SaveToOptions(TJsonSourceView& view, TJsonSourceOptions& options) {
    options.SetFileName(view.GetFileName());
    options.SetDataItem(view.SelectedDataItem());
    options.Sublevel = view.GetSublevel();
    options.RecordOn = view.GetRecordOn();
    options.ArrayDataMode = view.GetArrayDataMode();
}

void TJsonSourceController::LoadFromOptions(TJsonSourceView& view, TJsonSourceOptions& options) {
    // The values are copied out before the view is touched, so that what is still to be set does
    // not depend on the options while the page changes.
    const QString file = options.GetFileName();
    const QString dataItem = options.DataItem;
    const int sublevel = options.Sublevel;
    const QString recordOn = options.RecordOn;
    const QString arrayMode = options.ArrayDataMode;
    // The file comes first because the data item is walked through its tree, and the data item
    // comes before the settings that refine its preview.
    view.SetFileName(file);
    view.SetDataItem(dataItem);
    view.SetSublevel(sublevel);
    view.SetRecordOn(recordOn);
    view.SetArrayDataMode(arrayMode);
    // The array mode refills the record-on choices; the stored one stays chosen.
    if (!recordOn.isEmpty() && view.GetRecordOn() != recordOn && view.HasRecordOnChoice(recordOn))
        view.SetRecordOn(recordOn);
}
