#pragma once
#include <QString>
#include <functional>

// Asks the user for one line of text: the input box, or the query a test installs.
struct TInputBox {
    // (caption, prompt, value); false when cancelled.
    using TQuery = std::function<bool(const QString&, const QString&, QString&)>;
    static void SetQuery(TQuery query);
    static bool AskText(const QString& caption, const QString& prompt, QString& value);
    // As AskText, the typed characters hidden.
    static bool AskPassword(const QString& caption, const QString& prompt, QString& value);
};
