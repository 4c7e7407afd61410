#include "tasks/ui/UTaskDialogs.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/UOsInfo.h"
#include "tasks/ui/UAccountDetails.h"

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
TEditAccount& AccountHandler() {
    static TEditAccount handler;
    return handler;
}
TIsAdmin& AdminHandler() {
    static TIsAdmin handler;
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

bool EditAccount(QWidget* parent, QString& userName, QString& password, const TTaskStore* store) {
    if (AccountHandler())
        return AccountHandler()(parent, userName, password, store);
    return EditTaskAccount(parent, userName, password, store);
}

QLineEdit* AddFileRow(QFormLayout* form, const QString& caption, const QString& button, QPushButton*& browse) {
    QWidget* parent = form->parentWidget();
    auto* edit = new QLineEdit(parent);
    browse = new QPushButton(button, parent);
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(browse);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    form->addRow(label, row);
    return edit;
}

bool IsUserAnAdmin() { return AdminHandler() ? AdminHandler()() : OsInfo::IsUserAnAdmin(); }

void SetHandlers(TAsk ask, TPickFile pickFile) {
    AskHandler() = std::move(ask);
    PickHandler() = std::move(pickFile);
}

void SetAccountHandlers(TEditAccount editAccount, TIsAdmin isAdmin) {
    AccountHandler() = std::move(editAccount);
    AdminHandler() = std::move(isAdmin);
}

QString NotHeldLine(const QString& what, const QString& why) {
    return QStringLiteral("\u2022 ") + what + QStringLiteral(": ") + why;
}

QString NotHeldText(const QStringList& lines) {
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("Not kept by the scheduler here:\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace TaskDialogs
