#pragma once
#include <QString>
#include <functional>

class QWidget;

// The questions and file choices of the task forms, replaceable by tests.
namespace TaskDialogs {

enum class TKind { Warning, Confirmation };
using TAsk = std::function<bool(QWidget* parent, TKind kind, const QString& text)>;
using TPickFile = std::function<QString(QWidget* parent, const QString& start, const QString& filter)>;

// A Yes/No question; true for Yes.
bool Ask(QWidget* parent, TKind kind, const QString& text);
// A file to open, or empty when the user cancels.
QString PickFile(QWidget* parent, const QString& start, const QString& filter);
// Installs replacements; empty functions restore the message boxes.
void SetHandlers(TAsk ask, TPickFile pickFile);

}  // namespace TaskDialogs
