/*
 * Builds a read-only, unwrapped text window whose contents are a snapshot: LoadLog replaces the
 * whole text, and entries logged later do not appear until it is called again.
 */
#include "framework/ui/ULogViewerForm.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <mutex>

#include "framework/core/UDebugHelper.h"
#include "framework/core/ULogger.h"

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LogViewerForm"));
    setWindowTitle(QStringLiteral("Log"));
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memLog);
    resize(720, 480);
}

void TLogViewerForm::LoadLog() {
    // Held until the text is in the widget; the recursive mutex can be locked again on this
    // thread.
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    memLog->setPlainText(TDebugHelper::GetLog());
}
