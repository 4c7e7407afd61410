/*
 * Shows the main window and turns its menus, links and recent-session list into calls on dialogs,
 * the desktop and the conversion wizard. New conversions take their types from the type dialog,
 * while saved sessions read them from the file; both paths end in the shared runner installed
 * through SetWizardRunner, or in a message when there is none. The recent list is rebuilt from the
 * settings store when its menu opens, and its entries join the same path as the file dialog. Help
 * commands open files or addresses with the desktop, or show a modal dialog.
 */
#include "framework/ui/UMainForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "framework/app/UApp.h"
#include "framework/core/UMakerServer.h"
#include "framework/core/USystemUtil.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UTaskSession.h"
#include "framework/ui/UDialogFactory.h"
#include "framework/ui/ULogViewerForm.h"
#include "framework/ui/UModal.h"
#include "framework/ui/USelectTypeDlg.h"
#include "framework/ui/UUiServices.h"
#include "platform/UOsInfo.h"
#include "platform/USettingsStore.h"
#include "tasks/ui/UTaskList.h"

namespace {

// A function-local static is built on first use, so a runner can be installed before any window
// exists, whatever the order of static initialization. It starts empty, which the callers test
// for.
TWizardRunner& Runner() {
    static TWizardRunner runner;
    return runner;
}

// A label that runs an action on a click.
class TClickable : public QLabel {
public:
    TClickable(QWidget* parent, std::function<void()> onClick) : QLabel(parent), FOnClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Fires on release, not on press, and only if the pointer is still over the label, so dragging
    // off before letting go cancels the click. Other mouse buttons are ignored.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            FOnClick();
    }

private:
    std::function<void()> FOnClick;
};

QLabel* LinkLabel(QWidget* parent, const QString& name, const QString& text, std::function<void()> onClick) {
    auto* label = new TClickable(parent, std::move(onClick));
    label->setObjectName(name);
    label->setText(text);
    QFont f = label->font();
    f.setUnderline(true);
    // Scales the inherited size instead of fixing one: a 10 point font becomes 14 point.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    return label;
}

QLabel* Picture(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, std::function<void()> onClick) {
    auto* label = new TClickable(parent, std::move(onClick));
    label->setObjectName(name);
    label->setPixmap(parent->style()->standardIcon(icon).pixmap(48, 48));
    // The style may supply an icon smaller than asked for; the fixed size keeps the layout and the
    // clickable area at 48 by 48 all the same.
    label->setFixedSize(48, 48);
    return label;
}

}  // namespace

void SetWizardRunner(TWizardRunner runner) { Runner() = std::move(runner); }

// The type dialog is both a child of this window and held by a unique_ptr. Members are destroyed
// before the QObject base deletes its children, and a deleted child leaves its parent's list, so
// the dialog is freed just once.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), FSelectTypeDlg(std::make_unique<TSelectTypeDlg>(this)),
      FDialogFactory(std::make_unique<TDialogFactory>()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorlane"));

    auto* actNewConvert = new QAction(QStringLiteral("Convert Data File"), this);
    actNewConvert->setObjectName(QStringLiteral("actNewConvert"));
    connect(actNewConvert, &QAction::triggered, this, [this] { actNewConvertExecute(); });
    auto* actOpenSession = new QAction(QStringLiteral("Open Session"), this);
    actOpenSession->setObjectName(QStringLiteral("actOpenSession"));
    connect(actOpenSession, &QAction::triggered, this, [this] { actOpenSessionExecute(); });
    auto* actExit = new QAction(QStringLiteral("Exit"), this);
    actExit->setObjectName(QStringLiteral("actExit"));
    connect(actExit, &QAction::triggered, this, [this] { actExitExecute(); });

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actNewConvert);
    file->addAction(actOpenSession);
    file->addAction(actExit);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* tasks = tools->addAction(QStringLiteral("Scheduled Tasks"));
    tasks->setObjectName(QStringLiteral("acScheduledTasks"));
    connect(tasks, &QAction::triggered, this, [this] { ScheduledTasks1Click(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    auto addHelp = [this, help](const char* name, const QString& text, void (TMainForm::*handler)()) {
        QAction* a = help->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        // The handler is captured by value because the connection outlives this call; a reference
        // to the parameter would dangle by the time the action is triggered.
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    addHelp("Content1", QStringLiteral("Content"), &TMainForm::Content1Click);
    help->addSeparator();
    addHelp("ShowLog1", QStringLiteral("Show Log"), &TMainForm::ShowLog1Click);
    addHelp("OpenExceptionFile1", QStringLiteral("Open Exception File"), &TMainForm::OpenExceptionFile1Click);
    help->addSeparator();
    addHelp("Home1", QStringLiteral("Homepage"), &TMainForm::Home1Click);
    addHelp("SupportEmail1", QStringLiteral("Support Email"), &TMainForm::SupportEmail1Click);
    help->addSeparator();
    addHelp("mniCheckUpdate1", QStringLiteral("Check Update"), &TMainForm::mniCheckUpdate1Click);
    addHelp("About1", QStringLiteral("About Quorlane"), &TMainForm::About1Click);

    auto* central = new QWidget(this);
    auto* image1 =
        Picture(central, QStringLiteral("Image1"), QStyle::SP_FileDialogNewFolder, [this] { actNewConvertExecute(); });
    alblWizard = LinkLabel(central, QStringLiteral("alblWizard"), QStringLiteral("Start a New Convert"),
                           [this] { actNewConvertExecute(); });
    auto* image3 =
        Picture(central, QStringLiteral("Image3"), QStyle::SP_DialogOpenButton, [this] { actOpenSessionExecute(); });
    alblOpenSession = LinkLabel(central, QStringLiteral("alblOpenSession"), QStringLiteral("Open a Saved Session"),
                                [this] { actOpenSessionExecute(); });
    pmSessions = new QMenu(this);
    pmSessions->setObjectName(QStringLiteral("pmSessions"));
    btnSessions = new QToolButton(central);
    btnSessions->setObjectName(QStringLiteral("btnSessions"));
    btnSessions->setText(QStringLiteral("..."));
    // Splits the button in two: the arrow opens the recent list, while a click on the button
    // itself emits clicked and goes to the file dialog.
    btnSessions->setPopupMode(QToolButton::MenuButtonPopup);
    btnSessions->setMenu(pmSessions);
    connect(pmSessions, &QMenu::aboutToShow, this, [this] { LoadRecentSessions(); });
    connect(btnSessions, &QToolButton::clicked, this, [this] { actOpenSessionExecute(); });

    auto* layout = new QVBoxLayout(central);
    layout->addStretch();
    layout->addWidget(image1, 0, Qt::AlignHCenter);
    layout->addWidget(alblWizard, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(image3, 0, Qt::AlignHCenter);
    auto* openRow = new QHBoxLayout;
    openRow->addStretch();
    openRow->addWidget(alblOpenSession);
    openRow->addWidget(btnSessions);
    openRow->addStretch();
    layout->addLayout(openRow);
    layout->addStretch();
    setCentralWidget(central);
    resize(640, 420);

    // Fills the menu once up front, so it already has its entries before aboutToShow first fires.
    LoadRecentSessions();
}

// Defined here because the unique_ptr members need the complete dialog types to delete them, and
// the header only declares those types.
TMainForm::~TMainForm() = default;

QString TMainForm::SessionListKey() { return QStringLiteral("Software\\Velmorra\\Quorlane\\SessionList"); }

// Works on a copy, so the caller's path is unchanged. "R&D.qlx" becomes "R&&D.qlx", which the menu
// draws as "R&D.qlx"; undoubled, the "&" would vanish and underline the D.
QString TMainForm::MenuCaption(const QString& path) {
    QString caption = path;
    return caption.replace(u'&', QStringLiteral("&&"));
}

void TMainForm::LoadRecentSessions() {
    // Read again whenever the list opens, so that sessions saved or opened in
    // this run are there at once.
    pmSessions->clear();
    TRecentList list;
    list.SetKey(SessionListKey());
    QStringList names;
    // A list that cannot be read leaves names empty, so the menu opens without entries instead of
    // an exception escaping while it is being shown.
    try {
        names = list.Items();
    } catch (const Exception&) {
    }
    for (const QString& name : names) {
        QAction* item = pmSessions->addAction(MenuCaption(name));
        item->setData(name);
        // Capturing the raw item is sound because it is also the sender: when clear() deletes the
        // menu's own actions, their connections go with them.
        connect(item, &QAction::triggered, this, [this, item] { SessionMenuItemClick(item); });
    }
}

// The caption shows the path with its ampersands doubled; the item keeps the path itself.
void TMainForm::SessionMenuItemClick(QAction* item) { OpenSessionFile(item->data().toString()); }

void TMainForm::actNewConvertExecute() {
    TConvertTypeOptions options;
    // The dialog is reused for every conversion, so an earlier acceptance must be cleared or a
    // cancelled run would still count as accepted.
    FSelectTypeDlg->ClearAccepted();
    ExecModal(*FSelectTypeDlg);
    // Filled before the acceptance test, which costs nothing: options is local, so on cancel its
    // contents are simply dropped.
    FSelectTypeDlg->FillTypeOptions(options);
    if (!FSelectTypeDlg->IsAccepted())
        return;
    // The empty file name marks a new conversion. The options are passed by reference and die when
    // this method returns, so a runner must not keep a pointer to them.
    if (Runner())
        Runner()(this, options, QString());
    else
        UiServices().ShowMessage(
            this, TUiServices::TMessageKind::Information,
            QStringLiteral("The wizard for ") + options.Describe() + QStringLiteral(" is not available."));
    // Brings this window back to the front once the wizard or the message has returned.
    raise();
    activateWindow();
}

void TMainForm::actOpenSessionExecute() {
    const QString name = UiServices().OpenFileName(this, QStringLiteral("Open Session"), QString(),
                                                   QStringLiteral("Quorlane Session (*.qlx)"));
    // An empty name means the file dialog was cancelled, which is not an error.
    if (!name.isEmpty())
        OpenSessionFile(name);
}

// Shared by the file dialog and the recent list, whose entries may name files deleted since. A
// missing path or a directory throws, as does a file without both types; the checks come before
// the runner is called, so a wizard starts only with a source and a destination type. Callers here
// do not catch these exceptions.
void TMainForm::OpenSessionFile(const QString& fileName) {
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("Session file \"") + fileName + QStringLiteral("\" does not exist."));
    TConvertTypeOptions options;
    options.LoadFromFile(fileName, QStringLiteral("Convert"));
    if (options.SourceType.isEmpty() || options.DestType.isEmpty())
        throw Exception(
            QStringLiteral("\"") + fileName +
            QStringLiteral("\" is no Quorlane session: its section [Convert] names no SourceType or DestType."));
    if (Runner())
        Runner()(this, options, fileName);
    else
        UiServices().ShowMessage(
            this, TUiServices::TMessageKind::Information,
            QStringLiteral("The wizard for ") + options.Describe() + QStringLiteral(" is not available."));
    raise();
    activateWindow();
}

void TMainForm::actExitExecute() {
    close();
    // Asks for the event loop to end explicitly, so that exiting does not rest on this being the
    // last window closed.
    QApplication::quit();
}

void TMainForm::ScheduledTasks1Click() {
    TTaskListForm form;
    ExecModal(form);
}

// With the program in /opt/q/bin, this tries /opt/q/bin/Help.html and then
// /opt/q/share/quorlane/Help.html, cleaned of its "..". If neither exists, the first path is
// returned anyway, so a caller gets a definite name but must not take it as proof that the file is
// there.
QString TMainForm::HelpFile() {
    const QString folder = QFileInfo(OsInfo::ExecutablePath()).absolutePath();
    const QString beside = QDir(folder).filePath(QStringLiteral("Help.html"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = QDir(folder).filePath(QStringLiteral("../share/quorlane/Help.html"));
    if (QFileInfo::exists(shared))
        return QDir::cleanPath(shared);
    return beside;
}

void TMainForm::Content1Click() { OpenWithDesktopOrTell(this, HelpFile()); }

void TMainForm::ShowLog1Click() {
    TLogViewerForm form(this);
    // Loaded before showing, because the form does not fetch the log by itself.
    form.LoadLog();
    ExecModal(form);
}

void TMainForm::OpenExceptionFile1Click() {
    // The application instance is asked for its name only when IsGUI says there is one to ask;
    // otherwise the name is derived from the executable's path. The name matters because it
    // selects which exception log is opened.
    const QString name =
        TApp::IsGUI() ? TApp::Instance()->AppName() : TApp::AppNameFromFileName(OsInfo::ExecutablePath());
    OpenWithDesktopOrTell(this, ExceptionLogPath(name));
}

void TMainForm::Home1Click() {
    QString home;
    // Failing to build the address and having none configured are told apart: the first shows the
    // exception's text as an error, the second an information message. The desktop is called only
    // with a non-empty address.
    try {
        home = MakerServer::Url(QString());
    } catch (const Exception& e) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Error, e.Message());
        return;
    }
    if (home.isEmpty()) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Information,
                                 QStringLiteral("No home page is set (the setting MakerHost is empty)."));
        return;
    }
    OpenWithDesktopOrTell(this, home);
}

void TMainForm::SupportEmail1Click() {
    const QString mail = SettingsStore::ReadString(MakerServer::ProductKey(), QStringLiteral("SupportEmail")).trimmed();
    // In a mailto link "?" starts header fields such as the subject, so a value containing one, or
    // a line break, is refused like an empty one. Trimming comes first, so a mere trailing newline
    // does not disqualify an address.
    if (mail.isEmpty() || mail.contains(u'?') || mail.contains(u'\n')) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Information,
                                 QStringLiteral("No support mail address is set (the setting SupportEmail is empty)."));
        return;
    }
    OpenWithDesktopOrTell(this, QStringLiteral("mailto:") + mail);
}

void TMainForm::mniCheckUpdate1Click() { FDialogFactory->ShowCheckUpdate(this); }

void TMainForm::About1Click() { FDialogFactory->ShowAbout(this); }

// The QApplication must already exist, since widgets cannot be made without it. The form lives on
// the stack and is destroyed after the loop ends, before the result reaches the caller.
int RunMainForm() {
    QApplication::setApplicationDisplayName(QStringLiteral("Quorlane"));
    TMainForm form;
    form.show();
    return QApplication::exec();
}
