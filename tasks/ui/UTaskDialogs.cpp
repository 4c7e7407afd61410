#include "tasks/ui/UTaskDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace TaskDialogs {
namespace {
TAsk& AskHandler() {
    static TAsk handler;
    return handler;
}
TPickFile& PickHandler() {
    static TPickFile handler;
    return handler;
}
}  // namespace

bool Ask(QWidget* parent, TKind kind, const QString& text) {
    if (AskHandler())
        return AskHandler()(parent, kind, text);
    const auto icon = kind == TKind::Warning ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox box(icon, kind == TKind::Warning ? QStringLiteral("Warning") : QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

QString PickFile(QWidget* parent, const QString& start, const QString& filter) {
    if (PickHandler())
        return PickHandler()(parent, start, filter);
    return QFileDialog::getOpenFileName(parent, QString(), start, filter);
}

void SetHandlers(TAsk ask, TPickFile pickFile) {
    AskHandler() = std::move(ask);
    PickHandler() = std::move(pickFile);
}

}  // namespace TaskDialogs
