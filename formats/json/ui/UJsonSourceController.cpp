#include "formats/json/ui/UJsonSourceController.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "formats/json/UJsonFormatDetector.h"
#include "formats/json/UJsonReader.h"
#include "formats/json/UJsonSourceOptions.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/UFileUtil.h"
#include "framework/engine/UFileLineCountCache.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPreviewGrid.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

namespace {

// The wait cursor while a file is read, restored in every case.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QTreeWidgetItem* FindChildByText(QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

const QString kFlat = QStringLiteral("Flat Array Items");

}  // namespace

void TJsonSourceUIPackage::Bind(QWidget* form) {
    lblDataFile = FindRequired<QLabel>(form, QStringLiteral("lblDataFile"));
    QLineEdit* edit = FindRequired<QLineEdit>(form, QStringLiteral("edtDataFile"));
    edtDataFile = dynamic_cast<TFileNameEdit*>(edit);
    if (!edtDataFile)
        ThrowControlClass(edit, "TFileNameEdit");
    cbbShowAs = FindRequired<QComboBox>(form, QStringLiteral("cbbShowAs"));
    edtFileContent = FindRequired<QPlainTextEdit>(form, QStringLiteral("edtFileContent"));
    tvNodes = FindRequired<QTreeWidget>(form, QStringLiteral("tvNodes"));
    cbbSublevel = FindRequired<QComboBox>(form, QStringLiteral("cbbSublevel"));
    cbbRecordOn = FindRequired<QComboBox>(form, QStringLiteral("cbbRecordOn"));
    cbbArrayDataMode = FindRequired<QComboBox>(form, QStringLiteral("cbbArrayDataMode"));
    lblValueNode = FindRequired<QLabel>(form, QStringLiteral("lblValueNode"));
    lblRows = FindRequired<QLabel>(form, QStringLiteral("lblRows"));
    grdSheet = FindRequired<QTableWidget>(form, QStringLiteral("grdSheet"));
    if (SetType != QStringLiteral("SetType1To1"))
        edtDataFile->setEnabled(false);
}

TJsonSourceView::TJsonSourceView(TJsonSourceUIPackage& package)
    : FPackage(package),
      FPreviewReader(std::make_unique<TJsonReader>()),
      FFormatDetector(std::make_unique<TJsonFormatDetector>()),
      FContext(std::make_unique<QObject>()) {
    SetEvent(FPackage.edtDataFile, QStringLiteral("OnChange"), [this](QObject*) { FileNameChanged(); });
    SetEvent(FPackage.cbbShowAs, QStringLiteral("OnChange"), [this](QObject*) { ShowAsChanged(); });
    SetEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"), [this](QObject*) { SublevelChanged(); });
    SetEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"), [this](QObject*) { RecordOnChanged(); });
    SetEvent(FPackage.cbbArrayDataMode, QStringLiteral("OnChange"), [this](QObject*) { ArrayDataModeChanged(); });
    RegisterEvent(FPackage.edtDataFile, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"));
    // The tree's selection change is suspended with the registered events; its expansion never.
    QTreeWidget* tree = FPackage.tvNodes;
    QObject::connect(tree, &QTreeWidget::itemExpanded, FContext.get(),
                     [this](QTreeWidgetItem* node) { NodeExpanding(node); });
    QObject::connect(tree, &QTreeWidget::currentItemChanged, FContext.get(), [this](QTreeWidgetItem* node) {
        if (!EventsDisabled())
            NodeSelected(node);
    });
}

TJsonSourceView::~TJsonSourceView() { FContext.reset(); }

void TJsonSourceView::Message(const QString& text) const {
    UiServices().ShowMessage(FPackage.tvNodes->window(), TUiServices::TMessageKind::Warning, text);
}

bool TJsonSourceView::Validate() {
    if (!FPackage.edtDataFile->isEnabled())
        return true;
    const QString name = GetFileName();
    if (name.isEmpty()) {
        Message(QStringLiteral("Please select data file."));
        SetFocusSafely(FPackage.edtDataFile);
        return false;
    }
    if (!QFileInfo(name).isFile()) {
        Message(QStringLiteral("Json File: \"") + name + QStringLiteral("\" not exists."));
        return false;
    }
    return true;
}

QString TJsonSourceView::GetFileName() const { return FPackage.edtDataFile->FileName().trimmed(); }

void TJsonSourceView::SetFileName(const QString& name) {
    Quietly([&] { FPackage.edtDataFile->SetFileName(name); });
    LoadFile();
}

void TJsonSourceView::FileNameChanged() {
    if (!GetFileName().isEmpty())
        LoadFile();
}

void TJsonSourceView::LoadFile() {
    const QString name = GetFileName();
    if (name.isEmpty())
        return;
    if (!QFileInfo(name).isFile()) {
        Quietly([this] { FPackage.tvNodes->clear(); });
        FPackage.grdSheet->setRowCount(0);
        FPackage.grdSheet->setColumnCount(0);
        Message(QStringLiteral("Json File: \"") + name + QStringLiteral("\" not exists."));
        return;
    }
    {
        TWaitCursor wait;
        FPackage.edtFileContent->setPlainText(FilePreview(name, TFileLineCountCache::GetLineCount(name)->Count));
    }
    BuildRootNode();
    ExpandFirstLevel();
}

QString TJsonSourceView::RootNodeText(const QString& fileName) {
    if (IsJsonArrayFile(fileName) || FFormatDetector->IsOneLinePerObject(fileName) ||
        FFormatDetector->IsMultiLineObjects(fileName))
        return QStringLiteral("[]");
    return QStringLiteral("{}");
}

void TJsonSourceView::BuildRootNode() {
    QTreeWidget* tree = FPackage.tvNodes;
    Quietly([tree] { tree->clear(); });
    auto* root = new QTreeWidgetItem(tree, QStringList{RootNodeText(GetFileName())});
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree->setCurrentItem(root);
}

void TJsonSourceView::ExpandFirstLevel() {
    QTreeWidget* tree = FPackage.tvNodes;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root)
        return;
    Open(root);
    if (root->text(0) == QStringLiteral("[]") && root->childCount() > 0 &&
        root->child(0)->text(0) == QStringLiteral("{}")) {
        Open(root->child(0));
        tree->setCurrentItem(root);
    } else if (root->text(0) == QStringLiteral("{}") && root->childCount() == 1) {
        tree->setCurrentItem(root->child(0));
    }
    tree->scrollToTop();
}

void TJsonSourceView::ShowAsChanged() {
    const bool tree = FPackage.cbbShowAs->currentText() == QStringLiteral("Struct");
    FPackage.tvNodes->setVisible(tree);
    FPackage.edtFileContent->setVisible(!tree);
}

void TJsonSourceView::Open(QTreeWidgetItem* node) {
    ExpandNode(node);
    if (node->isExpanded())
        NodeExpanding(node);
    else
        node->setExpanded(true);  // NodeExpanding through the tree's signal
}

void TJsonSourceView::NodeExpanding(QTreeWidgetItem* node) {
    ExpandNode(node);
    if (!FWalking)
        FPackage.tvNodes->setCurrentItem(node);
}

void TJsonSourceView::ExpandNode(QTreeWidgetItem* node) {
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
    if (names.isEmpty()) {
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == QStringLiteral("{}") && i >= MaxListed) {
            new QTreeWidgetItem(node, QStringList{QStringLiteral("...")});
            break;
        }
        auto* child = new QTreeWidgetItem(node, QStringList{names[i]});
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

QString TJsonSourceView::NodePath(const QTreeWidgetItem* node) {
    if (!node)
        return {};
    const QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return node->text(0);
    const QString text = node->text(0);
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
    FPreviewReader->Close();
    if (FPackage.tvNodes->topLevelItemCount() == 0 || FSelectedDataItem.isEmpty())
        return;  // no file shown, or no data item chosen
    TWaitCursor wait;
    FPreviewReader->InitFile(GetFileName());
    FPreviewReader->DataItem = FSelectedDataItem;
    FPreviewReader->Sublevel = GetSublevel();
    FPreviewReader->ArrayDataMode = GetArrayDataMode();
    FPreviewReader->RecordOn = FRefreshingRecordOnList ? QString() : GetRecordOn();
    try {
        FPreviewReader->Open();
        FPackage.lblValueNode->setText(FPreviewReader->LastSegment());
        QString rows = QString::number(FPreviewReader->GetTotalRows()) + QStringLiteral(" Rows");
        if (FPreviewReader->IsTotalEstimated())
            rows += QStringLiteral(" (estimated)");
        FPackage.lblRows->setText(rows);
        PreviewGrid::FillGridFromReader(FPackage.grdSheet, *FPreviewReader, PreviewRows);
    } catch (...) {
        FPreviewReader->Close();
        throw;
    }
    FPreviewReader->Close();
}

void TJsonSourceView::RefreshWithRecordOnList() {
    FRefreshingRecordOnList = true;
    try {
        RefreshPreview();
    } catch (...) {
        FRefreshingRecordOnList = false;
        throw;
    }
    FRefreshingRecordOnList = false;
    const QStringList paths = FPreviewReader->ArrayColumnPaths();
    Quietly([&] {
        FPackage.cbbRecordOn->clear();
        FPackage.cbbRecordOn->addItems(paths);
    });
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
    FWalking = true;
    try {
        Open(node);
        const QStringList segments = FSelectedDataItem.split(u'|');
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString& segment = segments[i];
            if (segment == QStringLiteral("{}") || segment == QStringLiteral("[]"))
                continue;
            QString name = segment;
            int index = -1;
            if (const qsizetype caret = segment.indexOf(u'^'); caret >= 0) {
                name = segment.left(caret);
                index = segment.mid(caret + 1).toInt();
            }
            // The root's own index ("[]^0|Items") applies to the root node.
            if (i > 0 || name != node->text(0)) {
                QTreeWidgetItem* child = FindChildByText(node, name);
                if (!child) {
                    Message(QStringLiteral("Node: \"") + name + QStringLiteral("\" not exists."));
                    break;
                }
                node = child;
                Open(node);
            }
            if (index >= 0) {
                if (node->childCount() < index + 1) {
                    Message(QStringLiteral("Node \"") + name + QStringLiteral("\" child count is ") +
                            QString::number(node->childCount()) + QStringLiteral(", index is ") +
                            QString::number(index));
                    break;
                }
                node = node->child(index);
                Open(node);
            }
        }
    } catch (...) {
        FWalking = false;
        throw;
    }
    FWalking = false;
    RefreshPreview();
}

int TJsonSourceView::GetSublevel() const { return FPackage.cbbSublevel->currentText().toInt(); }

void TJsonSourceView::SetSublevel(int level) {
    const int index = FPackage.cbbSublevel->findText(QString::number(level), Qt::MatchExactly);
    if (index >= 0)
        Quietly([&] { FPackage.cbbSublevel->setCurrentIndex(index); });
    else
        Message(QStringLiteral("Can not set SubLevel to \"") + QString::number(level) + QStringLiteral("\"."));
    RefreshWithRecordOnList();
}

QString TJsonSourceView::GetRecordOn() const { return FPackage.cbbRecordOn->currentText(); }

bool TJsonSourceView::HasRecordOnChoice(const QString& path) const {
    return FPackage.cbbRecordOn->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

void TJsonSourceView::SetRecordOn(const QString& path) {
    const int index = FPackage.cbbRecordOn->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        Quietly([&] { FPackage.cbbRecordOn->setCurrentIndex(index); });
    else if (!path.isEmpty())
        Message(QStringLiteral("Can not set Record On \"") + path + QStringLiteral("\"."));
    RefreshPreview();
}

QString TJsonSourceView::GetArrayDataMode() const { return FPackage.cbbArrayDataMode->currentText(); }

void TJsonSourceView::SetArrayDataMode(const QString& mode) {
    const int index = FPackage.cbbArrayDataMode->findText(mode, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FPackage.cbbArrayDataMode->setCurrentIndex(index);
    else if (!mode.isEmpty())
        Message(QStringLiteral("Can not set Array Data \"") + mode + QStringLiteral("\"."));
    RefreshWithRecordOnList();
}

void TJsonSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    FJsonOptions = DeclaredCast<TJsonSourceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TJsonSourceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TJsonSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TJsonSourceView>(*bundle);
    FJsonView = view.get();
    SetView(std::move(view));
}

void TJsonSourceController::DoSaveSessionOptions() {
    if (!FJsonView || !FJsonOptions)
        return;
    FJsonOptions->SetFileName(FJsonView->GetFileName());
    FJsonOptions->SetDataItem(FJsonView->SelectedDataItem());
    FJsonOptions->Sublevel = FJsonView->GetSublevel();
    FJsonOptions->RecordOn = FJsonView->GetRecordOn();
    FJsonOptions->ArrayDataMode = FJsonView->GetArrayDataMode();
}

void TJsonSourceController::DoLoadSessionOptions() {
    if (!FJsonView || !FJsonOptions)
        return;
    const QString file = FJsonOptions->GetFileName();
    const QString dataItem = FJsonOptions->DataItem;
    const int sublevel = FJsonOptions->Sublevel;
    const QString recordOn = FJsonOptions->RecordOn;
    const QString arrayMode = FJsonOptions->ArrayDataMode;
    FJsonView->DisableEvents();
    try {
        FJsonView->SetFileName(file);
        FJsonView->SetDataItem(dataItem);
        FJsonView->SetSublevel(sublevel);
        FJsonView->SetRecordOn(recordOn);
        FJsonView->SetArrayDataMode(arrayMode);
        // The array mode refills the record-on choices; the stored one stays chosen.
        if (!recordOn.isEmpty() && FJsonView->GetRecordOn() != recordOn && FJsonView->HasRecordOnChoice(recordOn))
            FJsonView->SetRecordOn(recordOn);
    } catch (...) {
        FJsonView->EnableEvents();
        throw;
    }
    FJsonView->EnableEvents();
}

void TJsonSourceController::SetSourceFile(const QString& fileName) {
    if (FJsonView)
        FJsonView->SetFileName(fileName);
}
