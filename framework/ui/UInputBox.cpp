/*
 * Both questions go through Ask, which prefers an installed query to the Qt dialog and differs
 * between them only in the echo mode.
 */
#include "framework/ui/UInputBox.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {

TInputBox::TQuery& InstalledQuery() {
    static TInputBox::TQuery query;
    return query;
}

bool Ask(const QString& caption, const QString& prompt, QString& value, QLineEdit::EchoMode echo) {
    // The query works on the caller's value directly and is not told whether a password is asked.
    if (const auto& query = InstalledQuery())
        return query(caption, prompt, value);
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, caption, prompt, echo, value, &ok);
    // On cancel the caller's value stays as it was.
    if (ok)
        value = text;
    return ok;
}

}  // namespace

bool TInputBox::AskText(const QString& caption, const QString& prompt, QString& value) {
    return Ask(caption, prompt, value, QLineEdit::Normal);
}

bool TInputBox::AskPassword(const QString& caption, const QString& prompt, QString& value) {
    return Ask(caption, prompt, value, QLineEdit::Password);
}

// An empty query brings the dialog back.
void TInputBox::SetQuery(TQuery query) { InstalledQuery() = std::move(query); }
