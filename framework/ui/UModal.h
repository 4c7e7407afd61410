#pragma once
#include <functional>

class QDialog;

// Shows a dialog modally and returns its result. Tests replace the showing
// with a hook that looks at the dialog and answers it without a loop.
int ExecModal(QDialog& dialog);
// nullptr (an empty function) restores the dialog's own exec().
void SetModalHook(std::function<int(QDialog&)> hook);
