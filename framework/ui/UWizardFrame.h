#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The steps of a wizard, one per page in page order: the step's name (its
// caption in the step list and the page's window title) and its comment.
using TWizardSteps = QList<QPair<QString, QString>>;

// The frame every conversion wizard shares: one dialog holding the step list
// at the left and a stack of page areas, with Back, Next (Finish on the last
// page) and Cancel. Exactly one page shows at a time; the window title is the
// shown page's step name. Closing the frame in any way closes the whole wizard.
class TWizardFrame : public QDialog {
public:
    explicit TWizardFrame(QWidget* parent = nullptr);

    // Every wizard opens this wide, whatever its formats, so its buttons stay in place.
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 480;

    // Appends a page (the frame takes it) with its step name and comment; the page's index.
    int AddPage(const QString& step, const QString& comment, QWidget* page);
    // Appends a page whose step comes later (SetSteps).
    int AddPage(QWidget* page) { return AddPage(QString(), QString(), page); }
    // Shows the steps in the step list and gives the page at the index its
    // own step (its window title and comment); the page shown stays marked.
    void SetSteps(const TWizardSteps& steps, int index);
    // The index of a page of the frame; -1 for any other widget.
    int IndexOf(QWidget* page) const;
    // What Next does on a page: true goes on to the following page (the last
    // page finishes); false stays, as when the page found a problem and said so.
    void SetNextHandler(int index, std::function<bool()> handler);
    void SetBackVisible(int index, bool visible);
    // A page with buttons of its own (the convert page): the frame's row is hidden there.
    void SetOwnButtons(int index, bool own);
    // Asked before the wizard closes (Cancel, the title bar, Finish): false keeps it open.
    std::function<bool()> OnCloseQuery;
    // Runs once when the wizard has closed.
    std::function<void()> OnClosed;
    // Back on a page (the page shown); unset: the page before it shows.
    std::function<void(QWidget* page)> OnBack;
    // A close asked for (Cancel, the title bar, Finish) with the dialog's
    // result; unset: Close. The wizard closes itself through Close.
    std::function<void(int result)> OnClose;

    void ShowPage(int index);
    int CurrentIndex() const;
    int PageCount() const;
    QWidget* Page(int index) const;
    QStringList StepNames() const;
    void DoNext();
    void DoBack();
    // Shows the first page modally; the dialog's result when the wizard has closed.
    int Run();

    // Every way of closing (Cancel, Esc, the title bar, Finish) comes here: DoClose.
    void done(int result) override;
    // Raises OnClose with the result when it is set; else Close.
    void DoClose(int result);
    // Closes the frame with the result unless the close query refuses; a close
    // asked for while it closes is ignored.
    void Close(int result);

    QListWidget* wimg1 = nullptr;
    QLabel* lblComment = nullptr;
    QStackedWidget* pnlWork = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
    QWidget* pnlBottom = nullptr;

private:
    struct TStep {
        QString Name;
        QString Comment;
        std::function<bool()> Next;
        bool BackVisible = true;
        bool OwnButtons = false;
    };
    std::vector<TStep> FSteps;
    bool FClosing = false;
};

// The page form every wizard page repeats: here one frame holds the pages.
using TWizardDlg = TWizardFrame;
