/*
 * Gathers the prompts, account checks and small widget builders that the task forms share.
 * Message, file, account and administrator requests each go through a replaceable function slot
 * first; while that slot is empty, the real dialog or system check answers. The slots are shared
 * by the whole process, so a replacement stays in force until the setters overwrite it. The
 * remaining helpers build form rows, icons, check lists and the priority list, and word the note
 * about what the scheduler cannot keep.
 */
#include "tasks/ui/UTaskDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>

#include "platform/UOsInfo.h"
#include "platform/UTaskStore.h"
#include "tasks/ui/UAccountDetails.h"

namespace TaskDialogs {
namespace {
// The slot is a function-local static, so it exists from the first call on, whatever the order in
// which files are initialised. It starts as an empty std::function, which tests false and so
// selects the built-in dialog. The other three slots work the same way.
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
    // The row layout is made without a parent because addRow takes it over.
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(browse);
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    form->addRow(label, row);
    return edit;
}

bool IsUserAnAdmin() { return AdminHandler() ? AdminHandler()() : OsInfo::IsUserAnAdmin(); }

// Both slots are overwritten on every call, so passing an empty function for one of them restores
// its default even if only the other was meant to change.
void SetHandlers(TAsk ask, TPickFile pickFile) {
    AskHandler() = std::move(ask);
    PickHandler() = std::move(pickFile);
}

void SetAccountHandlers(TEditAccount editAccount, TIsAdmin isAdmin) {
    AccountHandler() = std::move(editAccount);
    AdminHandler() = std::move(isAdmin);
}

QIcon ApplicationIcon(const QString& path, const QStyle* style) {
    static const QMimeDatabase mimes;
    // Matching by extension looks at the name alone and never opens the file.
    const QMimeType mime = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // A default type means that the extension was not recognised; such a path gets the generic
    // executable icon, or the computer icon if the theme has none.
    const QIcon fallback = style->standardIcon(mime.isDefault() ? QStyle::SP_ComputerIcon : QStyle::SP_FileIcon);
    const QString name = mime.isDefault() ? QStringLiteral("application-x-executable") : mime.iconName();
    // The inner lookup is the fallback of the outer one: first the exact type's theme icon, then
    // its generic icon, then the style's own.
    return QIcon::fromTheme(name, QIcon::fromTheme(mime.genericIconName(), fallback));
}

QListWidget* NewTwoColumnCheckList(QWidget* parent, const char* const* items, int count) {
    auto* list = new QListWidget(parent);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    for (int i = 0; i < count; ++i) {
        auto* entry = new QListWidgetItem(QString::fromLatin1(items[i]), list);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Unchecked);
    }
    // Rounds up so that the first column takes the odd item: 7 items give 4 rows, split 4 and 3.
    const int rows = (list->count() + 1) / 2;
    const int box = list->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 12;
    int width = 2 * list->frameWidth() + 4;
    for (int column = 0; column < 2; ++column) {
        int widest = 0;
        // The upper bound is capped at the item count because the second column may be short: with
        // 7 items it covers indexes 4 to 6, not 7.
        for (int i = column * rows; i < qMin(list->count(), (column + 1) * rows); ++i)
            widest = qMax(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
        width += widest + box;
    }
    list->setMinimumWidth(width);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is what makes two columns: the list wraps once a column is full, so room for
    // exactly this many rows sends the rest to the second column.
    list->setFixedHeight(list->sizeHintForRow(0) * rows + 2 * list->frameWidth() + 4);
    return list;
}

void FillPriorities(QComboBox* list, const TTaskStore* store, QStringList& notHeld) {
    list->addItems(
        {QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High"), QStringLiteral("Real Time")});
    // Single entries can be disabled only through a standard item model. With any other model the
    // cast gives null, and the reasons still reach the note.
    auto* priorities = qobject_cast<QStandardItemModel*>(list->model());
    // A priority's numeric value doubles as its row in the list, so the captions above must stay
    // in the order of the enum.
    for (int p = tpIdle; p <= tpRealTime; ++p) {
        const QString why = store->PriorityNotHeld(TTaskPriority(p));
        if (why.isEmpty())
            continue;
        if (QStandardItem* item = priorities ? priorities->item(p) : nullptr) {
            item->setEnabled(false);
            item->setToolTip(why);
        }
        // Lines are appended and the list is never cleared here, so a caller can collect several
        // kinds of limits in one note.
        notHeld << NotHeldLine(QStringLiteral("Priority ") + list->itemText(p), why);
    }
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
