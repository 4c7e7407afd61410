#pragma once
#include <QApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "framework/ui/UDataConvertView.h"
#include "framework/ui/UUIPackage.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDataReader;
class TFileNameEdit;

// The wait cursor while a file is read, restored in every case.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The controls a source page shares; all but the grid may be missing.
struct TSourcePageControls {
    TFileNameEdit* File = nullptr;   // none on some pages of a set's first file
    QTableWidget* Grid = nullptr;    // the preview of the records
    QPlainTextEdit* Text = nullptr;  // the file's first lines
    QTreeWidget* Tree = nullptr;     // the file's structure, filled as nodes expand
    QComboBox* ShowAs = nullptr;     // "Struct" shows the tree, else the text
    QComboBox* Sublevel = nullptr;   // the depth of the records below the data item
    QComboBox* RecordOn = nullptr;   // the repeated path that makes a record
};

// The data file edit of a source page: required on a one-to-one page, else
// optional and disabled when there.
TFileNameEdit* BindDataFileEdit(QWidget* form, const QString& setType);

// The controls of a source page of a file shown as a tree of its structure
// or as its text, with the record settings and the preview grid; every
// control is required, and on a page of a file set the file edit is disabled.
class TTreeSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TTreeSourceUIPackage)
public:
    void Bind(QWidget* form) override;
    TSourcePageControls Controls() const;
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

// The shared part of the source pages that preview a file: the file choice
// (an edit, or a name kept when the page has none), its checks, the file's
// text, the structure tree with its level and record-on choices, and the
// preview grid. Kind names the file in messages ("Xml" File: ...).
class TSourcePageView : public TDataConvertView {
    QUORLANE_CLASS(TSourcePageView)
public:
    TSourcePageView(const TSourcePageControls& controls, const QString& kind);
    ~TSourcePageView() override;

    QString GetFileName() const;
    int GetSublevel() const;
    QString GetRecordOn() const;
    bool HasRecordOnChoice(const QString& path) const;

    void ShowAsChanged();

protected:
    // Shows the name in the file edit without events, or keeps it when the page has none.
    void PutFileName(const QString& name);
    // Whether the page has a file edit and it is enabled.
    bool FileEditEnabled() const;
    // While FileEditEnabled: the missing name's message and focus; with
    // checkFile also a missing file's message.
    bool ValidateFileName(bool checkFile) const;
    // False with the message "<kind> File: "name" not exists." when the name is no
    // file; clearPreview first empties the tree and the grid.
    bool CheckFile(const QString& name, bool clearPreview = false);
    void Message(const QString& text) const;
    void ClearGrid() const;
    // The file's first lines into the text control.
    void ShowFilePreview(const QString& name) const;
    // An open reader's first records into the grid.
    void FillGrid(TDataReader& reader, int rowLimit) const;

    // The tree: the expansion of a node fills its children through
    // fillChildren (NodeExpanding), and the choice of a node, while events
    // are on, goes to nodeChanged.
    using TNodeEvent = std::function<void(QTreeWidgetItem*)>;
    void SetTreeEvents(TNodeEvent fillChildren, TNodeEvent nodeChanged);
    void NodeExpanding(QTreeWidgetItem* node);
    // An empty tree with the one root node, chosen.
    QTreeWidgetItem* NewRootNode(const QString& text);
    // Fills the node and expands it.
    void OpenNode(QTreeWidgetItem* node);
    // Children with the expansion sign; none takes the node's sign away. A
    // name for which stop is true ends the list with "...".
    static void AddChildNodes(QTreeWidgetItem* node, const QStringList& names,
                              const std::function<bool(int, const QString&)>& stop = {});
    static QTreeWidgetItem* FindChildByText(QTreeWidgetItem* node, const QString& text);
    bool HasTree() const;
    void ClearTree();
    // Runs the walk through the tree without choosing the nodes it expands.
    void Walk(const std::function<void()>& walk) { WhileSet(FWalking, walk); }
    // Runs the work with the flag set, cleared again in every case.
    static void WhileSet(bool& flag, const std::function<void()>& work);

    // Selects the level, or tells that it is no choice.
    void SelectSublevel(int level);
    // Selects the path, or tells that it is no choice (an empty path silently).
    void SelectRecordOn(const QString& path);
    void SetRecordOnChoices(const QStringList& paths);

    const TSourcePageControls& Controls() const { return FControls; }

private:
    TSourcePageControls FControls;
    QString FKind;
    QString FFileName;  // the file of a page without a file edit
    bool FWalking = false;
    TNodeEvent FFillChildren;
    TNodeEvent FNodeChanged;
    std::unique_ptr<QObject> FContext;  // ends the tree's connections with the view
};
