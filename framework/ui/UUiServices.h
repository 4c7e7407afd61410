#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// Message boxes, questions, file dialogs and opening files with the desktop.
// The window installs the Qt implementation; tests install a recorder.
class TUiServices {
public:
    enum class TMessageKind { Information, Warning, Error, Confirmation };
    enum class TAnswer { Yes, No, Cancel };

    virtual ~TUiServices() = default;

    virtual void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) = 0;
    // A Yes/No question (Yes/No/Cancel when withCancel).
    virtual TAnswer Ask(QWidget* parent, TMessageKind kind, const QString& text, bool withCancel = false) = 0;
    // Empty when the person cancels. Filters are Qt filter strings ("Text (*.txt *.csv)").
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    virtual QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    virtual QString FolderName(QWidget* parent, const QString& caption, const QString& start) = 0;
    // Opens a local file, an http(s) address or a mailto: link with the desktop's default program.
    virtual bool OpenWithDesktop(const QString& fileOrUrl) = 0;
};

// Message boxes and file dialogs of Qt.
class TQtUiServices : public TUiServices {
public:
    void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) override;
    TAnswer Ask(QWidget* parent, TMessageKind kind, const QString& text, bool withCancel) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
    QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString FolderName(QWidget* parent, const QString& caption, const QString& start) override;
    bool OpenWithDesktop(const QString& fileOrUrl) override;
};

// Opens a file or address with the desktop's default program; when that
// fails, says why in a message box: the file does not exist, or no program
// is registered to open it. Whether it opened.
bool OpenWithDesktopOrTell(QWidget* parent, const QString& fileOrUrl);

// A warning over the window of a control (none: no parent window).
void WarnAbout(QWidget* control, const QString& text);

// The program's services; a TQtUiServices until SetUiServices replaces it.
TUiServices& UiServices();
// Installs replacement services (nullptr restores the Qt ones); returns the previous ones.
std::unique_ptr<TUiServices> SetUiServices(std::unique_ptr<TUiServices> services);
