#include "framework/ui/UInputBox.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {

TInputBox::TQuery& InstalledQuery() {
    static TInputBox::TQuery query;
    return query;
}

}  // namespace

bool TInputBox::AskText(const QString& caption, const QString& prompt, QString& value) {
    if (const auto& query = InstalledQuery())
        return query(caption, prompt, value);
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

void TInputBox::SetQuery(TQuery query) { InstalledQuery() = std::move(query); }
