/*
 * Asks for a session file name and closes on OK only once that name is complete and can be
 * written. Both save buttons go through CheckFileName, which puts the final name back into the
 * edit field, where the caller reads it after Execute. Saved and MakeBatch carry the outcome.
 */
#include "framework/ui/USessionSaveDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/core/UFileUtil.h"
#include "framework/core/USystemUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SessionSaveDlg"));
    setWindowTitle(QStringLiteral("Save Session"));
    auto* layout = new QVBoxLayout(this);
    lblSessionDesc = new QLabel(this);
    lblSessionDesc->setObjectName(QStringLiteral("lblSessionDesc"));
    lblSessionDesc->setWordWrap(true);
    layout->addWidget(lblSessionDesc);
    lblSessionFile = new QLabel(QStringLiteral("Session File"), this);
    lblSessionFile->setObjectName(QStringLiteral("lblSessionFile"));
    layout->addWidget(lblSessionFile);
    edtSessionFile = new TFileNameEdit(this);
    edtSessionFile->setObjectName(QStringLiteral("edtSessionFile"));
    edtSessionFile->SaveMode = true;
    edtSessionFile->setMinimumWidth(420);
    layout->addWidget(edtSessionFile);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("OK"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    // The doubled ampersand shows as a single one; a lone one would mark a shortcut key.
    btnBatch = new QPushButton(QStringLiteral("Save && Make Batch File"), this);
    btnBatch->setObjectName(QStringLiteral("btnBatch"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnBatch);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // As tall as its fields: a larger window would only spread them apart.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnBatch, &QPushButton::clicked, this, [this] { btnBatchClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Returns Saved and not the result of exec; closing the window by other means than the buttons
// leaves Saved at its initial false.
bool TSessionSaveDlg::Execute() {
    exec();
    return Saved;
}

// With "ini" as the default extension, "my session" becomes "my_session.ini" in the Quorlane
// folder under the documents folder. A failed check shows a message, returns the focus to the
// field and keeps the dialog open.
bool TSessionSaveDlg::CheckFileName() {
    QString name = edtSessionFile->FileName().trimmed();
    if (name.isEmpty()) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Please choose/enter Sessoin file."));
        UIUtil::SetFocusSafely(edtSessionFile);
        return false;
    }
    // Only a bare name gets the folder and the underscores; a name with a slash keeps its path and
    // its spaces.
    if (!name.contains(u'/')) {
        name.replace(u' ', u'_');
        const QString folder = DocumentsFolder() + QStringLiteral("/Quorlane");
        ForceFolders(folder);
        name = folder + u'/' + name;
    }
    // Any suffix counts as an extension, so "plan.v2" stays as it is.
    if (QFileInfo(name).suffix().isEmpty() && !edtSessionFile->DefaultExt.isEmpty())
        name += u'.' + edtSessionFile->DefaultExt;
    // Stored before the write check, so the person sees the completed name that a failure message
    // speaks of.
    edtSessionFile->SetFileName(name);
    const QString error = CheckFileWritable(name, false);
    if (error.isEmpty())
        return true;
    UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning,
                             QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": ") + error +
                                 QStringLiteral(", please select another file."));
    UIUtil::SetFocusSafely(edtSessionFile);
    return false;
}

void TSessionSaveDlg::btnSaveClick() {
    if (!CheckFileName())
        return;
    Saved = true;
    accept();
}

void TSessionSaveDlg::btnBatchClick() {
    if (!CheckFileName())
        return;
    // Set only after the name has passed, so a refused name followed by Cancel asks for no batch
    // file.
    MakeBatch = true;
    Saved = true;
    accept();
}

void TSessionSaveDlg::btnCancelClick() {
    Saved = false;
    reject();
}
