/*
 * Runs a row of pages as one dialog. A page's widget sits in pnlWork and its data in FSteps under
 * the same index, so the two must grow together, as AddPage does. Setters change FSteps, and
 * ShowPage turns that data into title, comment, list marking and buttons. Accepting, rejecting and
 * closing the window all arrive at done, which leads through DoClose to Close, where hooks can
 * take over or refuse.
 */
#include "framework/ui/UWizardFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/ui/UModal.h"

TWizardFrame::TWizardFrame(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WizardFrame"));
    setWindowTitle(QStringLiteral("Wizard Dlg"));
    wimg1 = new QListWidget(this);
    wimg1->setObjectName(QStringLiteral("wimg1"));
    wimg1->setFixedWidth(137);
    wimg1->setFocusPolicy(Qt::NoFocus);
    wimg1->setSelectionMode(QAbstractItemView::NoSelection);
    wimg1->setStyleSheet(QStringLiteral("QListWidget { background: #2f4f7f; color: white; border: none; }"));
    lblComment = new QLabel(this);
    lblComment->setObjectName(QStringLiteral("lblComment"));
    QFont heading = lblComment->font();
    heading.setBold(true);
    lblComment->setFont(heading);
    pnlWork = new QStackedWidget(this);
    pnlWork->setObjectName(QStringLiteral("pnlWork"));
    btnBack = new QPushButton(QStringLiteral("Back"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("Next"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The buttons sit in a widget of their own, not a bare layout, so that ShowPage can hide the
    // whole row at once.
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(btnBack);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(lblComment);
    right->addWidget(pnlWork, 1);
    right->addWidget(pnlBottom);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(wimg1);
    layout->addLayout(right, 1);
    setMinimumWidth(kWidth);
    resize(kWidth, kHeight);

    connect(btnBack, &QPushButton::clicked, this, [this] { DoBack(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { DoNext(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

int TWizardFrame::AddPage(const QString& step, const QString& comment, QWidget* page) {
    FSteps.push_back({step, comment, {}, true, false});
    pnlWork->addWidget(page);
    wimg1->addItem(step);
    // Refreshes the shown page even though it stays the same: with page 0 showing, adding a second
    // page means 0 is no longer the last, and its button must change from Finish to Next.
    ShowPage(FSteps.size() == 1 ? 0 : CurrentIndex());
    return int(FSteps.size()) - 1;
}

void TWizardFrame::SetNextHandler(int index, std::function<bool()> handler) {
    // An index outside the pages throws std::out_of_range; a negative one becomes a huge size_t
    // and throws too.
    FSteps.at(size_t(index)).Next = std::move(handler);
}

void TWizardFrame::SetOwnButtons(int index, bool own) {
    FSteps.at(size_t(index)).OwnButtons = own;
    // A page not on show needs no redraw, as ShowPage reads the flag when its turn comes.
    if (index == CurrentIndex())
        ShowPage(index);
}

void TWizardFrame::SetBackVisible(int index, bool visible) {
    FSteps.at(size_t(index)).BackVisible = visible;
    if (index == CurrentIndex())
        ShowPage(index);
}

void TWizardFrame::SetSteps(const TWizardSteps& steps, int index) {
    if (index < 0 || index >= PageCount())
        return;
    // The list may be shorter than the page count; value() then yields an empty pair, leaving name
    // and comment blank.
    FSteps[size_t(index)].Name = steps.value(index).first;
    FSteps[size_t(index)].Comment = steps.value(index).second;
    wimg1->clear();
    for (const auto& step : steps)
        wimg1->addItem(step.first);
    // Clearing the list lost the bold entry and the current row; this sets them again.
    ShowPage(CurrentIndex());
}

int TWizardFrame::IndexOf(QWidget* page) const { return page ? pnlWork->indexOf(page) : -1; }

int TWizardFrame::CurrentIndex() const { return pnlWork->currentIndex(); }
int TWizardFrame::PageCount() const { return int(FSteps.size()); }
QWidget* TWizardFrame::Page(int index) const { return pnlWork->widget(index); }

QStringList TWizardFrame::StepNames() const {
    QStringList names;
    for (const TStep& s : FSteps)
        names << s.Name;
    return names;
}

void TWizardFrame::ShowPage(int index) {
    if (index < 0 || index >= PageCount())
        return;
    pnlWork->setCurrentIndex(index);
    const TStep& step = FSteps[size_t(index)];
    setWindowTitle(step.Name);
    lblComment->setText(step.Comment);
    // Runs over the list's entries, not the pages, since SetSteps can make their numbers differ.
    // Bold marks the current step because the list allows no selection.
    for (int i = 0; i < wimg1->count(); ++i) {
        QListWidgetItem* item = wimg1->item(i);
        QFont f = item->font();
        f.setBold(i == index);
        item->setFont(f);
    }
    wimg1->setCurrentRow(index);
    pnlBottom->setVisible(!step.OwnButtons);
    btnBack->setVisible(index > 0 && step.BackVisible);
    btnNext->setText(index == PageCount() - 1 ? QStringLiteral("Finish") : QStringLiteral("Next"));
}

void TWizardFrame::DoNext() {
    const int index = CurrentIndex();
    if (index < 0)
        return;
    const TStep& step = FSteps[size_t(index)];
    // A page without a handler passes at once. With three pages, Next on index 1 shows 2, and on
    // index 2 accepts the dialog.
    if (step.Next && !step.Next())
        return;
    if (index == PageCount() - 1)
        accept();
    else
        ShowPage(index + 1);
}

void TWizardFrame::DoBack() {
    // With OnBack set the frame does not move by itself; the callback has to show a page. Without
    // it, Back on page 0 asks for -1, which ShowPage ignores.
    if (OnBack)
        OnBack(Page(CurrentIndex()));
    else
        ShowPage(CurrentIndex() - 1);
}

void TWizardFrame::done(int result) { DoClose(result); }

void TWizardFrame::DoClose(int result) {
    // With OnClose set the dialog stays open until the callback calls Close. Calling done, accept
    // or reject from it would only lead back here.
    if (OnClose)
        OnClose(result);
    else
        Close(result);
}

void TWizardFrame::Close(int result) {
    if (FClosing)
        return;
    if (OnCloseQuery && !OnCloseQuery())
        return;
    // Set after the query, so a refusal leaves the frame able to close later. It stays set while
    // OnClosed runs, so a Close from there does nothing.
    FClosing = true;
    // Calls the base class by name, since the overridden done would lead back to DoClose.
    QDialog::done(result);
    if (OnClosed)
        OnClosed();
    FClosing = false;
}

int TWizardFrame::Run() {
    // Starts from the first page even if an earlier run or AddPage left another one showing.
    ShowPage(0);
    return ExecModal(*this);
}
