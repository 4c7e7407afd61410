// The "Task" tab of the task properties: the actions grid and the panel of
// the chosen action's kind (program, e-mail, message).
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "tasks/UTaskScheduler.h"
#include "tasks/ui/UProps.h"
#include "tasks/ui/UTaskDialogs.h"

namespace {
// Builds the tab that lists a task's actions in a grid and edits the chosen one in a panel for its
// kind; a second panel serves the first interface's single program. Actions of one kind share the
// same edits, so these hold one row's values at a time, that of FActionRow, and the task's current
// action is set to match before fields are read or written. A move to another row saves the row
// being left, then loads the new one. These methods count rows from 1, the table from 0.
// BuildTaskTab must run first, as it makes the widgets.
const QString kProgramKind = QStringLiteral("Start a programm");
const QString kMailKind = QStringLiteral("Send E-mail");
const QString kMessageKind = QStringLiteral("Display message");

// A kind is recognised by the text in the grid's first column, so the three constants must be
// spelled as GetTasksLists gives them, apart from case. A text that matches none of them gets no
// panel and no edits.
bool IsKind(const QString& text, const QString& kind) { return text.compare(kind, Qt::CaseInsensitive) == 0; }

// The text of a line or of a text box.
QString EditText(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit))
        return line->text();
    // Whatever is not a line edit is cast to QTextEdit without a check, so ActionEdits may list
    // widgets of these two types only.
    return static_cast<const QTextEdit*>(edit)->toPlainText();
}

void SetEditText(QWidget* edit, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setText(text);
    else
        static_cast<QTextEdit*>(edit)->setPlainText(text);
}

QWidget* NewPanel(QWidget* parent, const QString& name, QFormLayout*& form) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until ShowActionPanel meets a row of the panel's kind.
    panel->hide();
    return panel;
}

// The form must already belong to a widget, which becomes the edit's parent. BuildXPTask therefore
// adds its form to the panel's layout before it calls this.
QLineEdit* AddLine(QFormLayout* form, const QString& caption) {
    auto* edit = new QLineEdit(form->parentWidget());
    form->addRow(caption, edit);
    return edit;
}

QTextEdit* AddText(QFormLayout* form, const QString& caption) {
    auto* text = new QTextEdit(form->parentWidget());
    text->setAcceptRichText(false);
    text->setMaximumHeight(60);
    form->addRow(caption, text);
    return text;
}
}  // namespace

void TPropsDlg::BuildTaskTab() {
    // One of the two interfaces' panels shows.
    auto* tab = new QWidget(Tabs);
    auto* panels = new QVBoxLayout(tab);
    panels->setContentsMargins(0, 0, 0, 0);
    PanelVistaTasks = new QWidget(tab);
    panels->addWidget(PanelVistaTasks);
    BuildXPTask(tab);
    PanelVistaTasks->setObjectName(QStringLiteral("PanelVistaTasks"));
    auto* layout = new QVBoxLayout(PanelVistaTasks);
    // The table starts with one blank row that has no items. While FActionRows is 0 the row checks
    // below keep that row from being read as an action.
    StringGrid1 = new QTableWidget(1, 2, PanelVistaTasks);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Details")});
    StringGrid1->setColumnWidth(0, 100);
    StringGrid1->setColumnWidth(1, 180);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setMaximumHeight(90);
    layout->addWidget(StringGrid1);
    BuildActionPanels(PanelVistaTasks);
    chkHighest = new QCheckBox(QStringLiteral("Run with highest privileges"), PanelVistaTasks);
    layout->addWidget(chkHighest);
    lblTaskNotHeld = new QLabel(PanelVistaTasks);
    lblTaskNotHeld->setObjectName(QStringLiteral("lblTaskNotHeld"));
    lblTaskNotHeld->setWordWrap(true);
    layout->addWidget(lblTaskNotHeld);
    layout->addStretch(1);
    Tabs->addTab(tab, QStringLiteral("Task"));

    // What the store cannot keep is disabled, with the reason beside it.
    TTaskStore* store = FTask->Store();
    const QString highest = store->RunLevelNotHeld();
    const QString actions = store->OtherActionsNotHeld();
    chkHighest->setToolTip(highest);
    // PanelExec is left out: starting a program stays editable whatever the store says about the
    // other kinds.
    for (QWidget* panel : {PanelEMail, PanelMessageBox}) {
        panel->setEnabled(actions.isEmpty());
        panel->setToolTip(actions);
    }
    QStringList notHeld;
    if (!highest.isEmpty())
        notHeld << TaskDialogs::NotHeldLine(QStringLiteral("Run with highest privileges"), highest);
    if (!actions.isEmpty())
        notHeld << TaskDialogs::NotHeldLine(QStringLiteral("Send E-mail, Display message"), actions);
    if (!notHeld.isEmpty())
        lblTaskNotHeld->setText(TaskDialogs::NotHeldText(notHeld));
    // A move within the same row changes nothing, and row is -1 when no cell is current; both are
    // ignored. The table's row 0 is action 1.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous && row >= 0)
            StringGrid1SelectCell(row + 1);
    });
}

void TPropsDlg::BuildXPTask(QWidget* tab) {
    PanelXPTask = new QWidget(tab);
    PanelXPTask->setObjectName(QStringLiteral("PanelXPTask"));
    auto* layout = new QVBoxLayout(PanelXPTask);
    auto* heading = new QHBoxLayout;
    imgIcon = new QLabel(PanelXPTask);
    imgIcon->setFixedSize(32, 32);
    heading->addWidget(imgIcon);
    edtTaskName = new QLineEdit(PanelXPTask);
    edtTaskName->setReadOnly(true);
    QPalette colours = edtTaskName->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    edtTaskName->setPalette(colours);
    heading->addWidget(edtTaskName, 1);
    layout->addLayout(heading);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    edtApplication =
        TaskDialogs::AddFileRow(form, QStringLiteral("&Application:"), QStringLiteral("&Browse..."), btnBrowse);
    // The path changes through btnBrowseClick rather than by typing, which lets the icon be
    // renewed in the same step.
    edtApplication->setReadOnly(true);
    edtParameters = AddLine(form, QStringLiteral("&Parameters:"));
    edtWorkDir = AddLine(form, QStringLiteral("&Work Dir:"));
    edtCreator = AddLine(form, QStringLiteral("&Creator:"));
    layout->addStretch(1);
    tab->layout()->addWidget(PanelXPTask);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
}

void TPropsDlg::btnBrowseClick() {
    const QString file =
        TaskDialogs::PickFile(this, edtApplication->text(), QStringLiteral("Programs and scripts (*);;All Files (*)"));
    // An empty name means that no file was picked; the old path and its icon stay.
    if (file.isEmpty())
        return;
    edtApplication->setText(file);
    ShowApplicationIcon();
}

void TPropsDlg::ShowApplicationIcon() {
    // The label is fixed at 32 by 32, so its size also limits the pixmap.
    imgIcon->setPixmap(TaskDialogs::ApplicationIcon(edtApplication->text(), style()).pixmap(imgIcon->size()));
}

void TPropsDlg::BuildActionPanels(QWidget* tab) {
    QFormLayout* form = nullptr;
    PanelExec = NewPanel(tab, QStringLiteral("PanelExec"), form);
    edtExecName = TaskDialogs::AddFileRow(form, QStringLiteral("&Name:"), QStringLiteral("Browse..."), Button1);
    edtExecParameters = AddLine(form, QStringLiteral("&Parameters:"));
    edtExecStartIn = AddLine(form, QStringLiteral("&Start in:"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    PanelEMail = NewPanel(tab, QStringLiteral("PanelEMail"), form);
    edtMailFrom = AddLine(form, QStringLiteral("&From:"));
    edtMailTo = AddLine(form, QStringLiteral("&To:"));
    edtMailSubject = AddLine(form, QStringLiteral("&Subject:"));
    memMailMessage = AddText(form, QStringLiteral("&Message:"));
    edtMailServer = AddLine(form, QStringLiteral("SMT&P Server:"));

    PanelMessageBox = NewPanel(tab, QStringLiteral("PanelMessageBox"), form);
    edtMessTitle = AddLine(form, QStringLiteral("&Title:"));
    memMessText = AddText(form, QStringLiteral("&Message:"));
    for (QWidget* panel : {PanelExec, PanelEMail, PanelMessageBox})
        tab->layout()->addWidget(panel);
}

// Fills the grid from the task and shows the first action. A task without actions returns early
// with FActionRows at 0, which turns loading and saving of fields into no-ops.
void TPropsDlg::LoadActions() {
    QStringList details;
    QStringList kinds;
    FTask->GetTasksLists(details, kinds);
    FActionRows = 0;
    FActionRow = 0;
    if (kinds.isEmpty())
        return;
    // Without the blocker, setCurrentCell at the end would run StringGrid1SelectCell. With three
    // actions FActionRow is 3 by then, so the panel's fields would be written back into the task
    // in the middle of loading.
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->setRowCount(int(kinds.size()));
    FActionRows = int(kinds.size());
    for (int r = 1; r <= FActionRows; ++r) {
        StringGrid1->setItem(r - 1, 0, new QTableWidgetItem(kinds[r - 1]));
        StringGrid1->setItem(r - 1, 1, new QTableWidgetItem(details.value(r - 1)));
        // The row's items must be set before this call, because ActionEdits reads the kind from
        // the grid. Each pass overwrites the edits of its kind, so row 1 is loaded again after the
        // loop.
        LoadActionFields(r);
    }
    StringGrid1->resizeColumnToContents(0);
    StringGrid1->setColumnWidth(0, qMax(100, StringGrid1->columnWidth(0)));
    StringGrid1->setCurrentCell(0, 0);
    LoadActionFields(1);
}

// A row below 1 or without an item gives an empty text, which matches no kind and hides all three
// panels.
void TPropsDlg::ShowActionPanel(int row) {
    const QTableWidgetItem* kind = row >= 1 ? StringGrid1->item(row - 1, 0) : nullptr;
    const QString text = kind ? kind->text() : QString();
    PanelMessageBox->setVisible(IsKind(text, kMessageKind));
    PanelExec->setVisible(IsKind(text, kProgramKind));
    PanelEMail->setVisible(IsKind(text, kMailKind));
}

// Pairs each edit with a member of TTaskAction. Loading and saving both go through this list, so a
// field added here travels both ways. The row's item is used without a null check; callers first
// make sure that the row is within 1 to FActionRows.
TPropsDlg::TActionEdits TPropsDlg::ActionEdits(int row) const {
    const QString kind = StringGrid1->item(row - 1, 0)->text();
    if (IsKind(kind, kProgramKind))
        return {{edtExecName, &TTaskAction::ApplicationName},
                {edtExecParameters, &TTaskAction::Parameters},
                {edtExecStartIn, &TTaskAction::WorkingDirectory}};
    if (IsKind(kind, kMailKind))
        return {{edtMailFrom, &TTaskAction::MailSendFrom},
                {edtMailTo, &TTaskAction::MailSendTo},
                {edtMailSubject, &TTaskAction::MailSubject},
                {memMailMessage, &TTaskAction::MailContent},
                {edtMailServer, &TTaskAction::MailServer}};
    if (IsKind(kind, kMessageKind))
        return {{edtMessTitle, &TTaskAction::MessTitle}, {memMessText, &TTaskAction::MessText}};
    // An action of another kind has no edits, so saving its row leaves its fields as they were.
    return {};
}

void TPropsDlg::LoadActionFields(int row) {
    // ActionField takes no row and reads from the task's current action, so the action has to be
    // chosen before the loop.
    FTask->SetCurrentAction(row);
    for (QWidget* panel : {PanelExec, PanelEMail, PanelMessageBox})
        panel->hide();
    if (FActionRows == 0 || row < 1 || row > FActionRows)
        return;
    FActionRow = row;
    for (const auto& [edit, field] : ActionEdits(row))
        SetEditText(edit, FTask->ActionField(field));
    ShowActionPanel(row);
}

// Writes what the edits show now into the action of this row. The row must therefore be the one
// loaded last; for another row of the same kind it would copy the shown values over that action's
// own.
void TPropsDlg::SaveActionFields(int row) {
    if (FActionRows == 0 || row < 1 || row > FActionRows)
        return;
    FTask->SetCurrentAction(row);
    for (const auto& [edit, field] : ActionEdits(row))
        FTask->SetActionField(field, EditText(edit));
}

void TPropsDlg::StringGrid1SelectCell(int row) {
    // Saving has to come before loading, which overwrites the edits. Going from row 1 to row 3
    // stores the edits in action 1, then shows action 3 and sets FActionRow to 3.
    if (FActionRow != 0 && FActionRow != row)
        SaveActionFields(FActionRow);
    LoadActionFields(row);
}

// Relies on the grid's signal: setCurrentCell runs StringGrid1SelectCell, which saves the row
// being left and loads row r, so SaveActionFields finds the right values. With row 2 of 3 edited,
// the first step stores row 2 and loads row 1. The signals must not be blocked here, and the last
// row ends up current.
void TPropsDlg::SaveAllActions() {
    for (int r = 1; r <= FActionRows; ++r) {
        if (StringGrid1->currentRow() != r - 1)
            StringGrid1->setCurrentCell(r - 1, 0);
        SaveActionFields(r);
    }
}

void TPropsDlg::Button1Click() {
    const QString file =
        TaskDialogs::PickFile(this, edtExecName->text(), QStringLiteral("Programs and scripts (*);;All Files (*)"));
    if (!file.isEmpty())
        edtExecName->setText(file);
}
