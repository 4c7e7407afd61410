#pragma once
// A saved session taken through the window as a person does: File > Open
// Session, Next page by page to Convert (through the Url page first when the
// source is downloaded), which runs it, then Save Session under its own name.
// Used by the window tests and by the round trip's window driver
// (tests/roundtrip/window_replay.cpp). The caller installs the UI services.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UModal.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/UWizardFrame.h"

namespace windowreplay {

struct TResult {
    QStringList Titles;      // the page shown first, then each page Next went to
    QString Summary;         // the Summary page's text
    QString Output;          // the Convert page's output
    bool Converted = false;  // Next reached the Convert page
    QString Stuck;           // the page that Next did not leave
    bool Saved = false;      // Save Session wrote the file
    bool ReadsBack = false;  // the saved file loads as the session the window holds
};

struct TOptions {
    // Called on each page before its Next (the wizard, its frame).
    std::function<void(TConvertWizard&, TWizardFrame&)> OnPage;
    bool Save = true;  // Save Session on the Convert page
};

// Answers the session save dialog under the name it shows, from its own loop.
class TSaveAsShown {
public:
    TSaveAsShown() {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto* save = dynamic_cast<TSessionSaveDlg*>(QApplication::activeModalWidget())) {
                save->btnSave->click();
                ++Answered;
            }
        });
        FTimer.start();
    }
    int Answered = 0;

private:
    QTimer FTimer;
};

inline int Drive(TConvertWizard& wizard, TWizardFrame& frame, const TOptions& options, TResult& result) {
    frame.show();
    result.Titles << frame.windowTitle();
    for (int step = 0; step < 8 && frame.windowTitle() != QStringLiteral("Convert"); ++step) {
        const QString title = frame.windowTitle();
        if (title == QStringLiteral("Summary"))
            result.Summary = wizard.SummaryText()->toPlainText();
        if (options.OnPage)
            options.OnPage(wizard, frame);
        frame.btnNext->click();
        if (frame.windowTitle() == title) {
            result.Stuck = title;
            frame.hide();
            return int(QDialog::Rejected);
        }
        result.Titles << frame.windowTitle();
    }
    result.Converted = frame.windowTitle() == QStringLiteral("Convert");
    result.Output = wizard.ConvertPage().memOutput->toPlainText();
    if (result.Converted && options.OnPage)
        options.OnPage(wizard, frame);
    if (result.Converted && options.Save) {
        TSaveAsShown pilot;
        wizard.ConvertPage().btnSaveConfig->click();
        result.Saved = pilot.Answered > 0 && QFileInfo::exists(wizard.Session().FileName());
        result.ReadsBack = !wizard.Session().IsModified();
    }
    frame.hide();
    return int(QDialog::Rejected);
}

// Opens the session in a main window and drives its wizard; other dialogs are
// cancelled. Exceptions of the opening go to the caller.
inline TResult Replay(const QString& session, const TOptions& options = {}) {
    TResult result;
    TConvertWizard* current = nullptr;
    SetWizardRunner([&current](QWidget* owner, TConvertTypeOptions& type, const QString& file) {
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(type, owner);
        current = wizard.get();
        wizard->LoadSession(file);
    });
    SetModalHook([&](QDialog& dialog) {
        auto* frame = dynamic_cast<TWizardFrame*>(&dialog);
        return frame && current ? Drive(*current, *frame, options, result) : int(QDialog::Rejected);
    });
    // Afterwards every dialog is cancelled, as before the replay in a test.
    struct TRestore {
        ~TRestore() {
            SetModalHook([](QDialog&) { return int(QDialog::Rejected); });
            SetWizardRunner({});
        }
    } restore;
    TMainForm form;
    form.OpenSessionFile(session);
    return result;
}

}  // namespace windowreplay
