#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFormLayout;
class QIcon;
class QLineEdit;
class QListWidget;
class QStyle;
class QPushButton;
class QWidget;
class TTaskStore;

// The questions, file choices and facts of the task forms, replaceable by tests.
namespace TaskDialogs {

enum class TKind { Warning, Confirmation };
using TAsk = std::function<bool(QWidget* parent, TKind kind, const QString& text)>;
using TPickFile = std::function<QString(QWidget* parent, const QString& start, const QString& filter)>;
using TEditAccount =
    std::function<bool(QWidget* parent, QString& userName, QString& password, const TTaskStore* store)>;
using TIsAdmin = std::function<bool()>;

// A Yes/No question; true for Yes.
bool Ask(QWidget* parent, TKind kind, const QString& text);
// A file to open, or empty when the user cancels.
QString PickFile(QWidget* parent, const QString& start, const QString& filter);
// The account dialog (EditTaskAccount); true when the user confirmed.
bool EditAccount(QWidget* parent, QString& userName, QString& password, const TTaskStore* store);
// Whether the current user is an administrator.
bool IsUserAnAdmin();
// A row of the form: the caption (its shortcut moves to the edit), a file
// name edit and a browse button beside it.
QLineEdit* AddFileRow(QFormLayout* form, const QString& caption, const QString& button, QPushButton*& browse);
// The desktop's icon for a file of that name and type; the file need not exist.
QIcon ApplicationIcon(const QString& path, const QStyle* style);
// A check list of the items, unchecked, laid out top to bottom in two
// columns, each as wide as its widest item.
QListWidget* NewTwoColumnCheckList(QWidget* parent, const char* const* items, int count);
// The "P&riority:" list's items "Idle" to "Real Time"; those the store cannot
// keep are disabled, with the reason as their hint and in the note's lines.
void FillPriorities(QComboBox* list, const TTaskStore* store, QStringList& notHeld);
// The note of what the scheduler here cannot keep: one "\u2022 what: why"
// line per item (see NotHeldLine) under its heading; empty for no items.
QString NotHeldLine(const QString& what, const QString& why);
QString NotHeldText(const QStringList& lines);
// Installs replacements; empty functions restore the message boxes.
void SetHandlers(TAsk ask, TPickFile pickFile);
void SetAccountHandlers(TEditAccount editAccount, TIsAdmin isAdmin);

}  // namespace TaskDialogs
