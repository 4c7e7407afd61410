/*
 * Ties the shared controls of a source page to its file: it finds them on the form, checks the
 * file name and shows the file as text, as a tree or as grid rows. The tree fills on demand: an
 * expansion reaches NodeExpanding, which calls the fill callback and then chooses the node, and
 * that choice goes to the second callback. Changes made by code run through Quietly where they
 * must not look like the user's. Methods that use a control without testing it, such as
 * ShowFilePreview, are only for pages that have it.
 */
#include "framework/ui/USourcePageView.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "framework/core/UFileUtil.h"
#include "framework/engine/UFileLineCountCache.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPreviewGrid.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

using namespace UIUtil;

TFileNameEdit* BindDataFileEdit(QWidget* form, const QString& setType) {
    const bool oneToOne = setType == QStringLiteral("SetType1To1");
    QLineEdit* edit = oneToOne ? FindRequired<QLineEdit>(form, QStringLiteral("edtDataFile"))
                               : FindOptional<QLineEdit>(form, QStringLiteral("edtDataFile"));
    auto* file = dynamic_cast<TFileNameEdit*>(edit);
    // No edit at all passes here and gives a null result, which callers must expect; only an edit
    // of another class raises.
    if (edit && !file)
        ThrowControlClass(edit, "TFileNameEdit");
    if (!oneToOne && file)
        file->setEnabled(false);
    return file;
}

void TTreeSourceUIPackage::Bind(QWidget* form) {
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
    // SetType must be set before Bind, since it is read only here. A disabled edit also makes
    // ValidateFileName pass without looking at the name.
    if (SetType != QStringLiteral("SetType1To1"))
        edtDataFile->setEnabled(false);
}

TSourcePageControls TTreeSourceUIPackage::Controls() const {
    // The values go by position and must follow the field order of TSourcePageControls. The last
    // three are all combo boxes, so a swap among them would still compile.
    return {edtDataFile, grdSheet, edtFileContent, tvNodes, cbbShowAs, cbbSublevel, cbbRecordOn};
}

TSourcePageView::TSourcePageView(const TSourcePageControls& controls, const QString& kind)
    : FControls(controls), FKind(kind), FContext(std::make_unique<QObject>()) {
    if (FControls.ShowAs)
        SetEvent(FControls.ShowAs, QStringLiteral("OnChange"), [this](QObject*) { ShowAsChanged(); });
    if (QTreeWidget* tree = FControls.Tree) {
        // The tree's selection change is suspended with the registered events; its expansion never.
        QObject::connect(tree, &QTreeWidget::itemExpanded, FContext.get(),
                         [this](QTreeWidgetItem* node) { NodeExpanding(node); });
        // The node is null when the tree loses its current item, so a callback must accept null
        // unless the change happens quietly.
        QObject::connect(tree, &QTreeWidget::currentItemChanged, FContext.get(), [this](QTreeWidgetItem* node) {
            if (!EventsDisabled() && FNodeChanged)
                FNodeChanged(node);
        });
    }
}

// The tree's handlers capture this view, so their connections end first, while the callbacks they
// use still exist.
TSourcePageView::~TSourcePageView() { FContext.reset(); }

QString TSourcePageView::GetFileName() const {
    return (FControls.File ? FControls.File->FileName() : FFileName).trimmed();
}

// The name is kept even when there is an edit, but GetFileName then reads the edit, so what the
// user types afterwards wins.
void TSourcePageView::PutFileName(const QString& name) {
    FFileName = name;
    if (FControls.File)
        Quietly([&] { FControls.File->SetFileName(name); });
}

bool TSourcePageView::FileEditEnabled() const { return FControls.File && FControls.File->isEnabled(); }

// A missing or disabled edit counts as valid, because the user could not correct the name there.
// With checkFile false, any name that isn't blank passes.
bool TSourcePageView::ValidateFileName(bool checkFile) const {
    if (!FileEditEnabled())
        return true;
    const QString name = GetFileName();
    if (name.isEmpty()) {
        Message(QStringLiteral("Please select data file."));
        SetFocusSafely(FControls.File);
        return false;
    }
    if (checkFile && !QFileInfo(name).isFile()) {
        Message(FKind + QStringLiteral(" File: \"") + name + QStringLiteral("\" not exists."));
        return false;
    }
    return true;
}

// A folder fails as well as a missing path, since isFile accepts only files.
bool TSourcePageView::CheckFile(const QString& name, bool clearPreview) {
    if (QFileInfo(name).isFile())
        return true;
    if (clearPreview) {
        ClearTree();
        ClearGrid();
    }
    Message(FKind + QStringLiteral(" File: \"") + name + QStringLiteral("\" not exists."));
    return false;
}

void TSourcePageView::Message(const QString& text) const {
    UiServices().ShowMessage(FControls.Grid->window(), TUiServices::TMessageKind::Warning, text);
}

void TSourcePageView::ClearGrid() const {
    FControls.Grid->setRowCount(0);
    FControls.Grid->setColumnCount(0);
}

void TSourcePageView::ShowFilePreview(const QString& name) const {
    // Declared first so that the wait cursor covers both the line count and the reading, and goes
    // away even if one of them throws.
    TWaitCursor wait;
    FControls.Text->setPlainText(FilePreview(name, TFileLineCountCache::GetLineCount(name)->Count));
}

void TSourcePageView::FillGrid(TDataReader& reader, int rowLimit) const {
    PreviewGrid::FillGridFromReader(FControls.Grid, reader, rowLimit);
}

void TSourcePageView::ShowAsChanged() {
    const bool tree = FControls.ShowAs->currentText() == QStringLiteral("Struct");
    FControls.Tree->setVisible(tree);
    FControls.Text->setVisible(!tree);
}

void TSourcePageView::SetTreeEvents(TNodeEvent fillChildren, TNodeEvent nodeChanged) {
    FFillChildren = std::move(fillChildren);
    FNodeChanged = std::move(nodeChanged);
}

// Filling comes before choosing, so the node's children are there when nodeChanged runs. During a
// Walk the current node stays where it was.
void TSourcePageView::NodeExpanding(QTreeWidgetItem* node) {
    if (FFillChildren)
        FFillChildren(node);
    if (!FWalking)
        FControls.Tree->setCurrentItem(node);
}

QTreeWidgetItem* TSourcePageView::NewRootNode(const QString& text) {
    QTreeWidget* tree = FControls.Tree;
    // Clearing is quiet so that nodeChanged isn't called for the vanishing nodes. Choosing the new
    // root below is not, so while events are on the callback runs for it before this method
    // returns.
    Quietly([tree] { tree->clear(); });
    auto* root = new QTreeWidgetItem(tree, QStringList{text});
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tree->setCurrentItem(root);
    return root;
}

// The fill callback can run twice for one opening, here and again in NodeExpanding, so it must
// cope with a node that already has its children.
void TSourcePageView::OpenNode(QTreeWidgetItem* node) {
    if (FFillChildren)
        FFillChildren(node);
    if (node->isExpanded())
        NodeExpanding(node);
    else
        node->setExpanded(true);  // NodeExpanding through the tree's signal
}

void TSourcePageView::AddChildNodes(QTreeWidgetItem* node, const QStringList& names,
                                    const std::function<bool(int, const QString&)>& stop) {
    if (names.isEmpty()) {
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    for (int i = 0; i < names.size(); ++i) {
        // The test comes before the child is made: with names a, b, c and stop true at index 2,
        // the node gets a, b and "...". The "..." node keeps the default indicator and so shows no
        // expansion sign.
        if (stop && stop(i, names[i])) {
            new QTreeWidgetItem(node, QStringList{QStringLiteral("...")});
            break;
        }
        auto* child = new QTreeWidgetItem(node, QStringList{names[i]});
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

// Looks only at direct children, compares case, and returns the first of several equal texts.
QTreeWidgetItem* TSourcePageView::FindChildByText(QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

bool TSourcePageView::HasTree() const { return FControls.Tree && FControls.Tree->topLevelItemCount() > 0; }

void TSourcePageView::ClearTree() {
    if (QTreeWidget* tree = FControls.Tree)
        Quietly([tree] { tree->clear(); });
}

// The flag ends as false, not at its former value, so runs on the same flag must not be nested.
void TSourcePageView::WhileSet(bool& flag, const std::function<void()>& work) {
    flag = true;
    try {
        work();
    } catch (...) {
        flag = false;
        throw;
    }
    flag = false;
}

// Text that is no number, including an empty choice, gives 0.
int TSourcePageView::GetSublevel() const { return FControls.Sublevel->currentText().toInt(); }

void TSourcePageView::SelectSublevel(int level) {
    QComboBox* box = FControls.Sublevel;
    const int index = box->findText(QString::number(level), Qt::MatchExactly);
    // The level is matched as text, so 2 needs an entry reading exactly "2". If there is none, the
    // former choice stays.
    if (index >= 0)
        Quietly([&] { box->setCurrentIndex(index); });
    else
        Message(QStringLiteral("Can not set SubLevel to \"") + QString::number(level) + QStringLiteral("\"."));
}

QString TSourcePageView::GetRecordOn() const { return FControls.RecordOn->currentText(); }

bool TSourcePageView::HasRecordOnChoice(const QString& path) const {
    return FControls.RecordOn->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

void TSourcePageView::SelectRecordOn(const QString& path) {
    QComboBox* box = FControls.RecordOn;
    const int index = box->findText(path, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        Quietly([&] { box->setCurrentIndex(index); });
    else if (!path.isEmpty())
        Message(QStringLiteral("Can not set Record On \"") + path + QStringLiteral("\"."));
}

void TSourcePageView::SetRecordOnChoices(const QStringList& paths) {
    QComboBox* box = FControls.RecordOn;
    // Clearing and refilling both move the current index, so one quiet block covers them. The
    // former choice is not kept; a caller that needs it selects it again with SelectRecordOn.
    Quietly([&] {
        box->clear();
        box->addItems(paths);
    });
}
