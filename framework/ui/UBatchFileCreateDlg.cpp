/*
 * Fills the log and batch file names of a batch-file dialog from its session file. The edits start
 * as null and each is checked before use, so a dialog may leave some out.
 */
#include "framework/ui/UBatchFileCreateDlg.h"

#include <QLineEdit>

#include "framework/app/UBatchOptions.h"
#include "framework/core/UFileUtil.h"

TBatchFileCreateDlg::TBatchFileCreateDlg(QWidget* parent) : QDialog(parent) {}

TBatchFileCreateDlg::~TBatchFileCreateDlg() = default;

void TBatchFileCreateDlg::SetSessionFile(const QString& fileName) {
    if (SessionFileEdit)
        SessionFileEdit->setText(fileName);
    DeriveFileNames();
}

void TBatchFileCreateDlg::DeriveFileNames() {
    if (!SessionFileEdit)
        return;
    // "orders.ses" gives "orders.log" and "orders.sh", replacing what the two edits held.
    const QString stem = RemoveFileExt(SessionFileEdit->text());
    if (LogFileEdit)
        LogFileEdit->setText(stem + QStringLiteral(".log"));
    if (BatchFileEdit)
        BatchFileEdit->setText(stem + QStringLiteral(".sh"));
}
