/*
 * Collects the session, log and batch file paths, writes the script through the batch options and
 * optionally passes it on to the task list. The constructor builds the widgets and the options
 * object; SetLogons should come before Execute, since it supplies the databases that the options
 * and the two panels describe. Both creating buttons go through WriteFiles, which copies the edits
 * into the options, validates them and writes. The handlers record the outcome in Created, which
 * Execute returns.
 */
#include "framework/ui/ULogonBatchFileCreateDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/app/UBatchOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFileViewerForm.h"
#include "framework/ui/UNamedWidgets.h"
#include "framework/ui/UUiServices.h"
#include "tasks/ui/UTaskList.h"

namespace {

using named_widgets::Named;

}  // namespace

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget* parent) : TBatchFileCreateDlg(parent) {
    setObjectName(QStringLiteral("LogonBatchFileCreateDlg"));
    setWindowTitle(QStringLiteral("Create Batch File"));
    auto* layout = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    lblSessionFile = Named<QLabel>(this, "lblSessionFile", QStringLiteral("Session File"));
    edtSessionFile = Named<TFileNameEdit>(this, "edtSessionFile");
    lblLogFile = Named<QLabel>(this, "lblLogFile", QStringLiteral("Log File"));
    edtLogFile = Named<TFileNameEdit>(this, "edtLogFile");
    // The log and the script are files to be written, so their edits are switched to save mode;
    // the session edit is left as it was made.
    edtLogFile->SaveMode = true;
    edtLogFile->DefaultExt = QStringLiteral("log");
    lblBatchFile = Named<QLabel>(this, "lblBatchFile", QStringLiteral("Batch File"));
    edtBatchFile = Named<TFileNameEdit>(this, "edtBatchFile");
    edtBatchFile->SaveMode = true;
    edtBatchFile->DefaultExt = QStringLiteral("sh");
    edtBatchFile->Filter = QStringLiteral("Shell scripts (*.sh);;All files (*)");
    edtSessionFile->setMinimumWidth(420);
    files->addWidget(lblSessionFile, 0, 0);
    files->addWidget(edtSessionFile, 0, 1);
    files->addWidget(lblLogFile, 1, 0);
    files->addWidget(edtLogFile, 1, 1);
    files->addWidget(lblBatchFile, 2, 0);
    files->addWidget(edtBatchFile, 2, 1);
    layout->addLayout(files);
    pnlSourceDB = Named<QWidget>(this, "pnlSourceDB");
    pnlDestDB = Named<QWidget>(this, "pnlDestDB");
    lblSourceDBType = Named<QLabel>(pnlSourceDB, "lblSourceDBType");
    lblSourceDBOptionString = Named<QLabel>(pnlSourceDB, "lblSourceDBOptionString");
    lblDestDBType = Named<QLabel>(pnlDestDB, "lblDestDBType");
    lblDestDBOptionString = Named<QLabel>(pnlDestDB, "lblDestDBOptionString");
    for (QWidget* panel : {pnlSourceDB, pnlDestDB}) {
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        // Only labels parented to this panel are found, in child order, so each row shows the type
        // created first and then the option string.
        for (QLabel* label : panel->findChildren<QLabel*>())
            row->addWidget(label);
        layout->addWidget(panel);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = Named<QPushButton>(this, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    // The doubled ampersand is drawn as a single one; a lone "&" would be taken as a shortcut
    // marker.
    btnScheduleTask = Named<QPushButton>(this, "btnScheduleTask", QStringLiteral("Create && Schedule Task"));
    btnCancel = Named<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnScheduleTask);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // As tall as its fields: a larger window would only spread them apart.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnScheduleTask, &QPushButton::clicked, this, [this] { btnScheduleTaskClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // The base class's pointers are aimed at the same widgets, so code working through either set
    // of names sees the same edits. They must be set again if a widget is ever replaced.
    SessionFileLabel = lblSessionFile;
    SessionFileEdit = edtSessionFile;
    LogFileEdit = edtLogFile;
    BatchFileEdit = edtBatchFile;
    FBatchOptions = std::make_unique<TLogonBatchOptions>();
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

// The cast is unchecked. It holds because the constructor stores a TLogonBatchOptions in
// FBatchOptions; putting another options type there would make every use of this undefined.
TLogonBatchOptions& TLogonBatchFileCreateDlg::Options() const {
    return static_cast<TLogonBatchOptions&>(*FBatchOptions);
}

// The options keep the bare pointers, so both logons must live as long as the options may use
// them. The labels hold text taken now: a logon changed afterwards needs another call to be shown
// correctly.
void TLogonBatchFileCreateDlg::SetLogons(TAppLogonOption* source, TAppLogonOption* target) {
    Options().SourceDBLogon = source;
    Options().TargetDBLogon = target;
    lblSourceDBType->setText(TLogonBatchOptions::LogonTypeText(source));
    lblSourceDBOptionString->setText(TLogonBatchOptions::LogonParamsText(source));
    lblDestDBType->setText(TLogonBatchOptions::LogonTypeText(target));
    lblDestDBOptionString->setText(TLogonBatchOptions::LogonParamsText(target));
}

// The answer is the Created flag set by the button handlers, not the result code of exec.
bool TLogonBatchFileCreateDlg::Execute() {
    exec();
    return Created;
}

// Paths are trimmed first, so " /tmp/a.sh " is validated and written as "/tmp/a.sh". When
// validation fails, the options keep the entered values, the user sees ErrorText and nothing is
// written; the false result makes the callers leave the dialog open for a correction.
bool TLogonBatchFileCreateDlg::WriteFiles() {
    FBatchOptions->SessionFile = edtSessionFile->FileName().trimmed();
    FBatchOptions->LogFile = edtLogFile->FileName().trimmed();
    FBatchOptions->BatchFile = edtBatchFile->FileName().trimmed();
    if (!FBatchOptions->Validate()) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning, FBatchOptions->ErrorText);
        return false;
    }
    FBatchOptions->WriteBatchFile();
    return true;
}

void TLogonBatchFileCreateDlg::btnOKClick() {
    if (!WriteFiles())
        return;
    UiServices().ShowMessage(this, TUiServices::TMessageKind::Information,
                             QStringLiteral("File ") + FBatchOptions->BatchFile + QStringLiteral(" Created."));
    // Set once the script is on disk and before the viewer opens, so the flag does not depend on
    // how the viewer is closed.
    Created = true;
    // Shown in the program's own viewer: a script's default desktop action may be to run it.
    TFileViewerForm::ShowFile(FBatchOptions->BatchFile, this);
    accept();
}

// The script is written first, so the new task is made for a file that already exists. Created
// becomes true whatever the user then does in the task list, because it reports the script and not
// the task.
void TLogonBatchFileCreateDlg::btnScheduleTaskClick() {
    if (!WriteFiles())
        return;
    TTaskListForm tasks;
    tasks.NewTaskForBatchFile(FBatchOptions->BatchFile);
    tasks.exec();
    Created = true;
    accept();
}

void TLogonBatchFileCreateDlg::btnCancelClick() {
    Created = false;
    reject();
}
