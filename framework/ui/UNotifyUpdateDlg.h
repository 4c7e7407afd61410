#pragma once
#include <QDialog>
#include <functional>
#include <memory>

#include "framework/core/UUpdateCheck.h"

class QCheckBox;
class QLabel;
class QPushButton;
class THyperLink;

// The notice of the update check: "Updates are available ..." or "This is the
// latest version ...". The request runs in a worker thread; the notice is made
// and shown on the main thread when the worker's result arrives there.
class TNotifyUpdateDlg : public QDialog {
public:
    explicit TNotifyUpdateDlg(QWidget* parent = nullptr);

    // The product's home page shown in the update notice.
    static QString HomePage();

    // The start-up check and the menu check, each in a worker of its own;
    // return at once. The result is shown in a dialog owned by `owner` (no
    // owner: a top-level one); when the owner is gone by then, nothing is shown.
    static void NotifyUpdate(QWidget* owner = nullptr);
    static void CheckUpdate(QWidget* owner = nullptr);
    // The same with a check set up by the caller (tests: clock, fetch); done
    // runs on the main thread after the result was handled.
    static void RunCheck(QWidget* owner, std::unique_ptr<TUpdateCheck> check, bool manual,
                         std::function<void()> done = {});
    // Asks the running checks to end (the application is closing) and waits
    // for them at most waitMs.
    static void StopAll(int waitMs = 0);

    // Shows the notice for a result (nothing for Nothing).
    static void ShowResult(QWidget* owner, const TUpdateCheck::TResult& result, bool manual);

    void ShowUpdateAvailable(const QString& remoteVersion);
    void ShowLatestVersion(const QString& localVersion);
    void btnCloseClick();
    // "Do not remind me again": NotNotifyUpdate "-1" when ticked, "0" when not.
    void chkNotShowClick();

    QLabel* lblHeader = nullptr;
    QLabel* lblNotify = nullptr;
    THyperLink* lblLink = nullptr;
    QPushButton* btnClose = nullptr;
    QCheckBox* chkNotShow = nullptr;
};
