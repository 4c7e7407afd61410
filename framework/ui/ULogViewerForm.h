#pragma once
#include <QDialog>

class QPlainTextEdit;

// Shows the in-memory debug log.
class TLogViewerForm : public QDialog {
public:
    explicit TLogViewerForm(QWidget* parent = nullptr);
    void LoadLog();
    QPlainTextEdit* memLog = nullptr;
};
