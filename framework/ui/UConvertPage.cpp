/*
 * Builds the last wizard page in code and switches its buttons between idle and running. The work
 * itself comes from outside: Run calls the function it is given, and button clicks go to the
 * callbacks the owner has set. Run brackets the conversion with the two state methods, so the
 * buttons follow the run even when it throws. The object names given here are what the UI packages
 * search for.
 */
#include "framework/ui/UConvertPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the label. The name must stay as it is, since Bind looks the control up by it.
QLabel* NamedLabel(QWidget* parent, const char* name, bool wrap = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(wrap);
    return label;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

TConvertPage::TConvertPage(bool forSet, QWidget* parent) : QWidget(parent) {
    setObjectName(forSet ? QStringLiteral("OutputAllDlg") : QStringLiteral("OutputDlg"));
    auto* layout = new QVBoxLayout(this);
    // The batch controls exist just on the page of a set; on the other page their pointers stay
    // null.
    if (forSet) {
        lblBatchNotify = NamedLabel(this, "lblBatchNotify", true);
        pbBatch = new QProgressBar(this);
        pbBatch->setObjectName(QStringLiteral("pbBatch"));
        lblBatchPercent = NamedLabel(this, "lblBatchPercent");
        lblBatchMessage = NamedLabel(this, "lblBatchMessage", true);
        auto* row = new QHBoxLayout;
        auto* batchCaption = NamedLabel(this, "lblBatchCaption");
        batchCaption->setText(QStringLiteral("Items:"));
        // Both captions one width, so both bars start at one place.
        batchCaption->setMinimumWidth(batchCaption->fontMetrics().horizontalAdvance(QStringLiteral("Records:")));
        row->addWidget(batchCaption);
        // The stretch of 1 gives the bar the spare width, while caption and percent keep their own
        // size.
        row->addWidget(pbBatch, 1);
        row->addWidget(lblBatchPercent);
        layout->addWidget(lblBatchNotify);
        layout->addLayout(row);
        layout->addWidget(lblBatchMessage);
    }
    lblNotify = NamedLabel(this, "lblNotify", true);
    pbConvert = new QProgressBar(this);
    pbConvert->setObjectName(QStringLiteral("pbConvert"));
    lblPercent = NamedLabel(this, "lblPercent");
    lblMessage = NamedLabel(this, "lblMessage", true);
    auto* row = new QHBoxLayout;
    auto* convertCaption = NamedLabel(this, "lblConvertCaption");
    convertCaption->setText(QStringLiteral("Records:"));
    row->addWidget(convertCaption);
    row->addWidget(pbConvert, 1);
    row->addWidget(lblPercent);
    auto* lbl1 = NamedLabel(this, "lbl1");
    lbl1->setText(QStringLiteral("Output"));
    memOutput = new QPlainTextEdit(this);
    memOutput->setObjectName(QStringLiteral("memOutput"));
    memOutput->setReadOnly(true);
    layout->addWidget(lblNotify);
    layout->addLayout(row);
    layout->addWidget(lblMessage);
    layout->addWidget(lbl1);
    layout->addWidget(memOutput, 1);

    btnBack = NamedButton(this, "btnBack", QStringLiteral("Back"));
    btnStop = NamedButton(this, "btnStop", QStringLiteral("Stop"));
    // Stop is of use only during a run, so it starts disabled; EnterRunningState enables it.
    btnStop->setEnabled(false);
    btnClose = NamedButton(this, "btnClose", QStringLiteral("Close"));
    btnClose->setToolTip(QStringLiteral("Close wizard and see import results"));
    btnSaveConfig = NamedButton(this, "btnSaveConfig", QStringLiteral("Save Session"));
    btnView = NamedButton(this, "btnView", QStringLiteral("View"));
    // There is nothing to view before the first run; LeaveRunningState enables the button.
    btnView->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveConfig);
    buttons->addWidget(btnView);
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // The callbacks are tested at the click, not here, so the owner may set them after
    // construction and an unset one makes the button do nothing.
    connect(btnBack, &QPushButton::clicked, this, [this] {
        if (OnBack)
            OnBack();
    });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnSaveConfig, &QPushButton::clicked, this, [this] {
        if (OnSaveConfig)
            OnSaveConfig();
    });
    connect(btnView, &QPushButton::clicked, this, [this] {
        if (OnView)
            OnView();
    });
}

void TConvertPage::EnterRunningState() {
    FRunning = true;
    for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView})
        b->setEnabled(false);
    btnStop->setEnabled(true);
}

// The buttons come back after any end of a run, whether it finished, was stopped or threw.
void TConvertPage::LeaveRunningState() {
    for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView})
        b->setEnabled(true);
    btnStop->setEnabled(false);
    FRunning = false;
}

void TConvertPage::SetViewButtonCaption(const QString& caption) { btnView->setText(caption); }

void TConvertPage::Run(const std::function<void()>& conversion) {
    EnterRunningState();
    try {
        // Blocks until the conversion returns. A click on Stop gets through meanwhile only if the
        // conversion lets window events run.
        conversion();
    } catch (...) {
        LeaveRunningState();
        // Rethrows the same exception, so the caller still learns of the failure after the buttons
        // are restored.
        throw;
    }
    LeaveRunningState();
}

// The run writes its own "Stopped" line; the page adds its own after it.
void TConvertPage::btnStopClick() {
    if (OnStop)
        OnStop();
    memOutput->appendPlainText(QStringLiteral("Stopped"));
    // Close is usable at once, while Back, Save Session and View wait for LeaveRunningState.
    btnClose->setEnabled(true);
}

void TConvertPage::btnCloseClick() {
    // An OnCloseQuery that returns false keeps the page open, and OnClose is not called. Without a
    // query the answer counts as yes.
    const bool canClose = !OnCloseQuery || OnCloseQuery();
    if (canClose && OnClose)
        OnClose();
}
