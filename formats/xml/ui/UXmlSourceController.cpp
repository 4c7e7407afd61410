#include "formats/xml/ui/UXmlSourceController.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "formats/xml/UXmlReader.h"
#include "formats/xml/UXmlSourceOptions.h"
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

}  // namespace

void TXmlSourceUIPackage::Bind(QWidget* form) {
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
    lblValueNode = FindRequired<QLabel>(form, QStringLiteral("lblValueNode"));
    lblRows = FindRequired<QLabel>(form, QStringLiteral("lblRows"));
    grdSheet = FindRequired<QTableWidget>(form, QStringLiteral("grdSheet"));
    if (SetType != QStringLiteral("SetType1To1"))
        edtDataFile->setEnabled(false);
}

TXmlSourceView::TXmlSourceView(TXmlSourceUIPackage& package)
    : FPackage(package), FReader(std::make_unique<TXmlReader>()), FContext(std::make_unique<QObject>()) {
    SetEvent(FPackage.edtDataFile, QStringLiteral("OnChange"), [this](QObject*) { FileChanged(); });
    SetEvent(FPackage.cbbShowAs, QStringLiteral("OnChange"), [this](QObject*) { ShowAsChanged(); });
    SetEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"), [this](QObject*) { SublevelChanged(); });
    SetEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"), [this](QObject*) { RecordOnChanged(); });
    RegisterEvent(FPackage.edtDataFile, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbSublevel, QStringLiteral("OnChange"));
    RegisterEvent(FPackage.cbbRecordOn, QStringLiteral("OnChange"));
    // The tree's selection change is suspended with the registered events; its expansion never.
    QTreeWidget* tree = FPackage.tvNodes;
    QObject::connect(tree, &QTreeWidget::itemExpanded, FContext.get(),
                     [this](QTreeWidgetItem* node) { NodeExpanding(node); });
    QObject::connect(tree, &QTreeWidget::currentItemChanged, FContext.get(), [this](QTreeWidgetItem* node) {
        if (!EventsDisabled())
            NodeChanged(node);
    });
}

TXmlSourceView::~TXmlSourceView() { FContext.reset(); }

void TXmlSourceView::Message(const QString& text) const {
    UiServices().ShowMessage(FPackage.tvNodes->window(), TUiServices::TMessageKind::Warning, text);
}

bool TXmlSourceView::Validate() {
    if (!FPackage.edtDataFile->isEnabled())
        return true;
    if (GetFileName().isEmpty()) {
        Message(QStringLiteral("Please select data file."));
        SetFocusSafely(FPackage.edtDataFile);
        return false;
    }
    return true;
}

QString TXmlSourceView::GetFileName() const { return FPackage.edtDataFile->FileName().trimmed(); }

void TXmlSourceView::SetFileName(const QString& name) {
    Quietly([&] { FPackage.edtDataFile->SetFileName(name); });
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
    if (!QFileInfo(name).isFile()) {
        Quietly([this] { FPackage.tvNodes->clear(); });
        FPackage.grdSheet->setRowCount(0);
        FPackage.grdSheet->setColumnCount(0);
        Message(QStringLiteral("Xml File: \"") + name + QStringLiteral("\" not exists."));
        SetFocusSafely(FPackage.edtDataFile);
        return false;
    }
    {
        TWaitCursor wait;
        FPackage.edtFileContent->setPlainText(FilePreview(name, TFileLineCountCache::GetLineCount(name)->Count));
    }
    FillRootNode();
    ExpandRoot();
    return true;
}

void TXmlSourceView::FillRootNode() {
    QTreeWidget* tree = FPackage.tvNodes;
    Quietly([tree] { tree->clear(); });
    FReader->Close();
    FReader->InitFile(GetFileName());
    FReader->ReadRootName();
    auto* top = new QTreeWidgetItem(tree, QStringList{u'<' + FReader->RootName() + u'>'});
    top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree->setCurrentItem(top);
}

void TXmlSourceView::ExpandRoot() {
    QTreeWidget* tree = FPackage.tvNodes;
    QTreeWidgetItem* top = tree->topLevelItem(0);
    if (!top)
        return;
    ExpandNode(top);
    if (FPackage.grdSheet->columnCount() == 1 && top->childCount() == 1)
        tree->setCurrentItem(top->child(0));
    tree->scrollToTop();
}

void TXmlSourceView::ShowAsChanged() {
    const bool tree = FPackage.cbbShowAs->currentText() == QStringLiteral("Struct");
    FPackage.tvNodes->setVisible(tree);
    FPackage.edtFileContent->setVisible(!tree);
}

void TXmlSourceView::ExpandNode(QTreeWidgetItem* node) {
    FillChildren(node);
    if (node->isExpanded())
        NodeExpanding(node);
    else
        node->setExpanded(true);  // NodeExpanding through the tree's signal
}

void TXmlSourceView::NodeExpanding(QTreeWidgetItem* node) {
    FillChildren(node);
    FPackage.tvNodes->setCurrentItem(node);
}

void TXmlSourceView::FillChildren(QTreeWidgetItem* node) {
    if (!node || node->childCount() > 0)
        return;
    TWaitCursor wait;
    FReader->Close();
    FReader->InitFile(GetFileName());
    FReader->DataItem = NodePath(node);
    FReader->FillRecordTagCandidates();
    const QStringList names = FReader->RecordTagCandidates();
    FReader->Close();
    if (names.isEmpty()) {
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    for (const QString& name : names) {
        auto* child = new QTreeWidgetItem(node, QStringList{u'<' + name + u'>'});
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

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
    FTreeRefresh = true;
    try {
        Refresh();
    } catch (...) {
        FTreeRefresh = false;
        throw;
    }
    FTreeRefresh = false;
    if (FPackage.tvNodes->topLevelItemCount() == 0)
        return;
    const QStringList choices = FReader->RepeatedNames();
    Quietly([&] {
        FPackage.cbbRecordOn->clear();
        FPackage.cbbRecordOn->addItems(choices);
    });
}

void TXmlSourceView::Refresh() {
    if (FPackage.tvNodes->topLevelItemCount() == 0)
        return;  // no file shown
    TWaitCursor wait;
    FReader->Close();
    FReader->InitFile(GetFileName());
    FReader->DataItem = FDataItem;
    FReader->Sublevel = GetSublevel();
    FReader->RecordOn = FTreeRefresh ? QString() : GetRecordOn();
    FReader->Open();
    FPackage.lblValueNode->setText(FReader->RecordTag());
    FPackage.lblRows->setText(QString::number(FReader->GetTotalRows()) + QStringLiteral(" Rows"));
    PreviewGrid::FillGridFromReader(FPackage.grdSheet, *FReader, PreviewRows);
    FReader->Close();
}

void TXmlSourceView::SublevelChanged() {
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
    SelectDataItemPath();
}

void TXmlSourceView::SelectDataItemPath() {
    QTreeWidgetItem* node = FPackage.tvNodes->topLevelItem(0);
    if (!node)
        return;  // no file: the data item is kept for saving
    const QString path = FDataItem;
    ExpandNode(node);
    const QStringList segments = path.split(u'|');
    for (qsizetype i = 1; i < segments.size(); ++i) {
        QString segment = segments[i];
        if (!segment.contains(u'<'))
            segment = u'<' + segment + u'>';
        QTreeWidgetItem* child = FindChildByText(node, segment);
        if (!child) {
            Message(QStringLiteral("Node: \"") + segment + QStringLiteral("\" not exists."));
            break;
        }
        node = child;
        ExpandNode(node);
    }
    FDataItem = path;
    Refresh();
}

int TXmlSourceView::GetSublevel() const { return FPackage.cbbSublevel->currentText().toInt(); }

void TXmlSourceView::SetSublevel(int level) {
    const int index = FPackage.cbbSublevel->findText(QString::number(level), Qt::MatchExactly);
    if (index >= 0)
        Quietly([&] { FPackage.cbbSublevel->setCurrentIndex(index); });
    else
        Message(QStringLiteral("Can not set SubLevel to \"") + QString::number(level) + QStringLiteral("\"."));
    RefreshFromTree();
}

QString TXmlSourceView::GetRecordOn() const { return FPackage.cbbRecordOn->currentText(); }

void TXmlSourceView::SetRecordOn(const QString& path) {
    const int index = FPackage.cbbRecordOn->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        Quietly([&] { FPackage.cbbRecordOn->setCurrentIndex(index); });
    else if (!path.isEmpty())
        Message(QStringLiteral("Can not set Record On \"") + path + QStringLiteral("\"."));
    Refresh();
}

void TXmlSourceController::SetOptions(TDataConvertModel* options) {
    TSourceController::SetOptions(options);
    FXmlOptions = DeclaredCast<TXmlSourceOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TXmlSourceController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TXmlSourceUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TXmlSourceView>(*bundle);
    FXmlView = view.get();
    SetView(std::move(view));
}

void TXmlSourceController::DoSaveSessionOptions() {
    if (!FXmlView || !FXmlOptions)
        return;
    FXmlOptions->SetFileName(FXmlView->GetFileName());
    FXmlOptions->SetDataItem(FXmlView->DataItem());
    FXmlOptions->Sublevel = FXmlView->GetSublevel();
    FXmlOptions->RecordOn = FXmlView->GetRecordOn();
}

void TXmlSourceController::DoLoadSessionOptions() {
    if (!FXmlView || !FXmlOptions)
        return;
    const QString file = FXmlOptions->GetFileName();
    const QString dataItem = FXmlOptions->DataItem();
    const int sublevel = FXmlOptions->Sublevel;
    const QString recordOn = FXmlOptions->RecordOn;
    FXmlView->DisableEvents();
    try {
        FXmlView->SetFileName(file);
        FXmlView->SetDataItem(dataItem);
        FXmlView->SetSublevel(sublevel);
        FXmlView->SetRecordOn(recordOn);
    } catch (...) {
        FXmlView->EnableEvents();
        throw;
    }
    FXmlView->EnableEvents();
}

void TXmlSourceController::SetSourceFile(const QString& fileName) {
    if (FXmlView)
        FXmlView->SetFileName(fileName);
}
