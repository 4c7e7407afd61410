#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The last page of a wizard: runs the conversion with its progress and output.
// It has its own Back, Stop, Close, Save Session and View buttons (no Next, no
// Cancel). The page of a folder source also shows the progress over the items
// and its View opens the output of the item converted last ("View Last").
class TConvertPage : public QWidget {
public:
    explicit TConvertPage(bool forSet, QWidget* parent = nullptr);

    std::function<void()> OnBack;
    std::function<void()> OnStop;
    std::function<void()> OnSaveConfig;
    std::function<bool()> OnCloseQuery;  // unset: the page may close
    std::function<void()> OnClose;       // closes the wizard
    std::function<void()> OnView;

    void EnterRunningState();
    void LeaveRunningState();
    bool IsRunning() const { return FRunning; }
    void SetViewButtonCaption(const QString& caption);
    // Runs the conversion between EnterRunningState and LeaveRunningState; an
    // exception of the run leaves the page idle and then goes on to the caller.
    void Run(const std::function<void()>& conversion);

    void btnStopClick();
    void btnCloseClick();

    QLabel* lblNotify = nullptr;
    QProgressBar* pbConvert = nullptr;
    QLabel* lblPercent = nullptr;
    QLabel* lblMessage = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    QProgressBar* pbBatch = nullptr;  // folder sources only
    QLabel* lblBatchPercent = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSaveConfig = nullptr;
    QPushButton* btnView = nullptr;

private:
    bool FRunning = false;
};

// The convert page is the base form of the two output pages.
using TConvertDlg = TConvertPage;

// The convert page of a source that is not a set.
class TOutputDlg : public TConvertPage {
public:
    TOutputDlg() : TConvertPage(false) {}
};

// The convert page of a set source: with the progress over the items.
class TOutputAllDlg : public TConvertPage {
public:
    TOutputAllDlg() : TConvertPage(true) {}
};
