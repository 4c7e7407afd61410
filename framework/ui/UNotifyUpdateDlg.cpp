/*
 * Checks for program updates on a background thread and shows the outcome in a small dialog on the
 * main thread. NotifyUpdate starts an automatic check and CheckUpdate a manual one; both go
 * through RunCheck, which counts the worker, runs the check and posts its result to a receiver
 * object owned by the window or the application. The mailbox shared by worker and receiver tells
 * whether anyone still waits for the result. StopAll raises a stop flag that the fetches poll and
 * waits a limited time for the workers.
 */
#include "framework/ui/UNotifyUpdateDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/core/UMakerServer.h"
#include "framework/ui/UHyperLink.h"
#include "framework/ui/UModal.h"
#include "framework/ui/UUiServices.h"

namespace {

// One flag for the whole program, atomic because the workers poll it while StopAll sets it.
// Nothing here sets it back to false.
std::atomic<bool>& Stopping() {
    static std::atomic<bool> stopping{false};
    return stopping;
}

// The workers still running, so that the program can wait for them briefly at its end.
struct TWorkers {
    std::mutex Lock;
    std::condition_variable Done;
    // Read and changed under Lock; each decrement signals Done to wake StopAll.
    int Running = 0;
};
TWorkers& Workers() {
    static TWorkers* workers = new TWorkers;  // outlives every worker, also at exit
    return *workers;
}

// Where a worker hands its result. The receiver lives on the main thread; when
// it goes (its owner window closed, the program ends) the worker's later
// result is dropped: the post happens under the lock that its destructor takes.
struct TMailbox {
    std::mutex Lock;
    // Guarded by Lock and null once the receiver is gone, which tells the worker to drop its
    // result.
    QObject* Receiver = nullptr;
};

class TResultReceiver : public QObject {
public:
    TResultReceiver(QObject* parent, std::shared_ptr<TMailbox> mailbox)
        : QObject(parent), FMailbox(std::move(mailbox)) {
        std::lock_guard<std::mutex> guard(FMailbox->Lock);
        FMailbox->Receiver = this;
    }
    ~TResultReceiver() override {
        // Waits for a post in progress, so the worker can not use the pointer while this object is
        // being destroyed.
        std::lock_guard<std::mutex> guard(FMailbox->Lock);
        FMailbox->Receiver = nullptr;
    }

private:
    std::shared_ptr<TMailbox> FMailbox;
};

}  // namespace

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NotifyUpdateDlg"));
    setWindowTitle(QStringLiteral("Upgrade Notify"));
    setStyleSheet(QStringLiteral("TNotifyUpdateDlg, QDialog#NotifyUpdateDlg { background: #fffbf0; }"));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    lblHeader = new QLabel(frame);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblNotify = new QLabel(frame);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblLink = new THyperLink(frame);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    for (QLabel* l : {lblHeader, lblNotify}) {
        QFont f = l->font();
        f.setPixelSize(13);
        l->setFont(f);
        l->setWordWrap(true);
    }
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lblHeader);
    inner->addWidget(lblNotify);
    inner->addWidget(lblLink);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    chkNotShow = new QCheckBox(QStringLiteral("Do not remind me again"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(chkNotShow, &QCheckBox::clicked, this, [this] { chkNotShowClick(); });
    setMinimumWidth(420);
}

void TNotifyUpdateDlg::btnCloseClick() { accept(); }

// Written at once, whatever happens to the dialog afterwards.
void TNotifyUpdateDlg::chkNotShowClick() { TUpdateCheck::SetNotifyTurnedOff(chkNotShow->isChecked()); }

// Empty when no maker host is set; otherwise the server's address with an empty path.
QString TNotifyUpdateDlg::HomePage() {
    const QString base = MakerServer::Host().isEmpty() ? QString() : MakerServer::Url(QString());
    return base;
}

namespace {
// Turns a failure to build the address into an empty one, so the dialog still opens, just without
// its link.
QString HomePageOrNone() {
    try {
        return TNotifyUpdateDlg::HomePage();
    } catch (const std::exception&) {
        return {};
    }
}
}  // namespace

void TNotifyUpdateDlg::ShowUpdateAvailable(const QString& remoteVersion) {
    lblHeader->setText(QStringLiteral("Updates are available for Quorlane, version ") + remoteVersion);
    // Without a home page the sentence ends here rather than before a missing link.
    const QString home = HomePageOrNone();
    lblNotify->setText(home.isEmpty() ? QStringLiteral("Please download and install latest version.")
                                      : QStringLiteral("Please download and install latest version from "));
    lblLink->setText(home);
    lblLink->SetURL(home);
    lblLink->setVisible(!home.isEmpty());
}

void TNotifyUpdateDlg::ShowLatestVersion(const QString& localVersion) {
    lblHeader->setText(QStringLiteral("This is the latest version (") + localVersion + QStringLiteral(") of Quorlane"));
    // The news page follows its caption; without one, no caption either.
    const QString home = HomePageOrNone();
    lblNotify->setText(QStringLiteral("You can see update news on this page: "));
    lblNotify->setVisible(!home.isEmpty());
    lblLink->setText(home);
    lblLink->SetURL(home);
    lblLink->setVisible(!home.isEmpty());
}

void TNotifyUpdateDlg::ShowResult(QWidget* owner, const TUpdateCheck::TResult& result, bool manual) {
    // Nothing is shown for this outcome, whether the check was manual or automatic.
    if (result.Outcome == TUpdateCheck::TOutcome::Nothing)
        return;
    if (result.Outcome == TUpdateCheck::TOutcome::NoServer) {
        // A message box replaces the dialog here, with the check's own error text if it has one.
        UiServices().ShowMessage(owner, TUiServices::TMessageKind::Information,
                                 result.Error.isEmpty()
                                     ? QStringLiteral("No update server is set (the setting MakerHost is empty).")
                                     : result.Error);
        return;
    }
    TNotifyUpdateDlg dlg(owner);
    dlg.setWindowTitle(manual ? QStringLiteral("Check Update") : QStringLiteral("Upgrade Notify"));
    if (result.Outcome == TUpdateCheck::TOutcome::UpdateAvailable)
        dlg.ShowUpdateAvailable(result.RemoteVersion);
    else
        dlg.ShowLatestVersion(result.LocalVersion);
    ExecModal(dlg);
}

void TNotifyUpdateDlg::RunCheck(QWidget* owner, std::unique_ptr<TUpdateCheck> check, bool manual,
                                std::function<void()> done) {
    // The receiver needs a parent that ends its life: the owner window or, without one, the
    // application object. With neither, no check is started and done is not called.
    QObject* parent = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
    if (!parent)
        return;
    auto mailbox = std::make_shared<TMailbox>();
    // Not leaked, since the parent owns it. It registers itself in the mailbox, so it has to exist
    // before the worker starts. Qt also wants a child created in its parent's thread, so RunCheck
    // belongs on the main thread.
    new TResultReceiver(parent, mailbox);
    QPointer<QWidget> ownerRef(owner);
    // A null ownerRef alone could mean either that no owner was given or that it has been closed;
    // this flag tells the two apart.
    const bool hadOwner = owner != nullptr;
    std::shared_ptr<TUpdateCheck> shared(std::move(check));
    {
        std::lock_guard<std::mutex> guard(Workers().Lock);
        // Counted before the thread starts, so StopAll can not see zero while a worker is about to
        // begin.
        ++Workers().Running;
    }
    std::thread([mailbox, shared, manual, ownerRef, hadOwner, done = std::move(done)]() mutable {
        // Lowers the count on each way out of the worker, including the early return. Being
        // declared first it is destroyed last, after the mailbox lock has been released.
        struct TCount {
            ~TCount() {
                std::lock_guard<std::mutex> guard(Workers().Lock);
                --Workers().Running;
                Workers().Done.notify_all();
            }
        } count;
        // Runs without the mailbox lock, because a slow server would otherwise block the main
        // thread in the receiver's destructor when the window is closed.
        const TUpdateCheck::TResult result = manual ? shared->ManualCheck() : shared->AutoCheck();
        std::lock_guard<std::mutex> guard(mailbox->Lock);
        if (!mailbox->Receiver)
            return;
        QObject* receiver = mailbox->Receiver;
        // Queued, so the dialog opens on the receiver's thread and not in the worker. Qt drops the
        // call if the receiver is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            receiver,
            [receiver, result, manual, ownerRef, hadOwner, done] {
                // Shows the result if there was no owner from the start or if the owner still
                // exists.
                if (!hadOwner || ownerRef)
                    ShowResult(ownerRef.data(), result, manual);
                // Called after the dialog has closed, and also when the outcome gave nothing to
                // show.
                if (done)
                    done();
                receiver->deleteLater();
            },
            Qt::QueuedConnection);
    }).detach();
}

void TNotifyUpdateDlg::NotifyUpdate(QWidget* owner) {
    // Once the program is stopping, no new automatic check is started.
    if (Stopping())
        return;
    auto check = std::make_unique<TUpdateCheck>();
    // The second argument lets the download ask whether the program is stopping; it runs on the
    // worker thread.
    check->Fetch = [](const QString& url) { return MakerServer::HttpGetText(url, [] { return Stopping().load(); }); };
    RunCheck(owner, std::move(check), false);
}

void TNotifyUpdateDlg::CheckUpdate(QWidget* owner) {
    auto check = std::make_unique<TUpdateCheck>();
    check->Fetch = [](const QString& url) { return MakerServer::HttpGetText(url, [] { return Stopping().load(); }); };
    RunCheck(owner, std::move(check), true);
}

void TNotifyUpdateDlg::StopAll(int waitMs) {
    // Raised before the wait, so that running fetches can see it and end early.
    Stopping() = true;
    std::unique_lock<std::mutex> lock(Workers().Lock);
    // Returns at once if no worker is running. With waitMs 500 and a last worker that ends after
    // 200 ms, the wait takes about 200 ms; a worker that needs longer is left running, as the
    // threads are detached. The lock is released during the wait, so workers can lower the count.
    Workers().Done.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return Workers().Running == 0; });
}
