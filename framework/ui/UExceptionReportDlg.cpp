/*
 * Shows an error in a modal dialog and, on request, posts a report about it. ShowExceptionReport
 * runs the whole sequence: it pictures the active window, gives message and picture to the dialog,
 * lets it classify and run, and then shows the reply. Classify derives the report fields from the
 * message and previews them, so the message and the screenshot have to be set before it. The
 * screenshot and log fields enter the stored report only at submission; until then the preview
 * works on a copy.
 */
#include "framework/ui/UExceptionReportDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "common/src/base/UException.h"
#include "framework/app/UApp.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/ULogger.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/USystemUtil.h"
#include "framework/ui/UModal.h"
#include "framework/ui/UUiServices.h"
#include "framework/ui/UWebBrowserForm.h"
#include "platform/USecretMask.h"

namespace {

// One path for the whole process, written by TakeScreenshot and read through ScreenshotFile. As a
// function's static it is built on first use, so it does not depend on the order in which globals
// are initialised.
QString& LastScreenshot() {
    static QString path;
    return path;
}

QString DebugLogText() {
    // The logger's mutex is held while the text is fetched, so a thread that logs under it cannot
    // change the log halfway. Being recursive, it also lets in a thread that already holds it.
    std::lock_guard<std::recursive_mutex> guard(TLogger::Mutex());
    return TDebugHelper::GetLog();
}

// A label that reports clicks.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    // The base class handles the event first, since OnClick may close the dialog the label belongs
    // to. Other mouse buttons, and a label with no handler, do nothing more.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && OnClick)
            OnClick();
    }
};

}  // namespace

QString ScreenshotFile() { return LastScreenshot(); }

QString TakeScreenshot(QWidget* window) {
    // Cleared before anything can fail, so ScreenshotFile does not go on naming an earlier picture
    // after an unsuccessful attempt.
    LastScreenshot().clear();
    if (!window)
        return {};
    try {
        const QString path = ProductFolder() + QStringLiteral("screenshot.jpg");
        if (!CaptureScreenToJpeg(window, path))
            return {};
        LastScreenshot() = path;
        return path;
    } catch (const Exception&) {
        // A failed picture must not stop the error report, so the exception ends here and the
        // caller gets the same empty path as for no window.
        return {};
    }
}

// Uses grab, which renders the widget itself, so other windows lying over it are not in the
// picture. The window must not be null; TakeScreenshot checks that before calling.
bool CaptureScreenToJpeg(QWidget* window, const QString& fileName) {
    const QImage image = window->grab().toImage();
    return !image.isNull() && image.save(fileName, "JPG", 70);
}

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExceptionReportDlg"));
    setWindowTitle(QStringLiteral("Error Message"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // Error messages may contain angle brackets; as plain text they are shown literally instead of
    // being taken for markup.
    lblMessage->setTextFormat(Qt::PlainText);
    auto* notify = new TClickLabel(QStringLiteral("Report error and search the solution"), this);
    notify->setObjectName(QStringLiteral("lblNotify"));
    notify->setCursor(Qt::PointingHandCursor);
    notify->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    notify->setWordWrap(true);
    // Does the same as OKBtnClick, so the link and the button both submit and then close the
    // dialog as accepted.
    notify->OnClick = [this] {
        SubmitReport();
        accept();
    };
    lblNotify = notify;
    chkScreenshot = new QCheckBox(QStringLiteral("Include Screenshot"), this);
    chkScreenshot->setObjectName(QStringLiteral("chkScreenshot"));
    chkScreenshot->setChecked(true);
    auto* image = new TClickLabel(this);
    image->setObjectName(QStringLiteral("imgScreenshot"));
    image->setCursor(Qt::PointingHandCursor);
    image->setFixedSize(240, 160);
    image->setAlignment(Qt::AlignCenter);
    image->OnClick = [this] {
        if (!FScreenshotPath.isEmpty())
            OpenWithDesktopOrTell(this, FScreenshotPath);
    };
    imgScreenshot = image;
    chkLog = new QCheckBox(QStringLiteral("Include Log"), this);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkLog->setChecked(true);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setPlainText(DebugLogText());
    auto* fieldsLabel = new QLabel(QStringLiteral("What is sent:"), this);
    memFields = new QPlainTextEdit(this);
    memFields->setObjectName(QStringLiteral("memFields"));
    memFields->setReadOnly(true);
    OKBtn = new QPushButton(QStringLiteral("Send Report"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Close"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // With Close as the default button, Enter leads to closing the dialog rather than to sending a
    // report.
    CancelBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(lblNotify);
    layout->addWidget(chkScreenshot);
    layout->addWidget(imgScreenshot);
    layout->addWidget(chkLog);
    layout->addWidget(memLog);
    layout->addWidget(fieldsLabel);
    layout->addWidget(memFields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(560, 640);

    // Connected after the boxes got their initial ticks and after memFields was made, because the
    // handlers use the controls and rebuild the preview.
    connect(chkScreenshot, &QCheckBox::toggled, this, [this](bool on) {
        imgScreenshot->setVisible(on);
        UpdateFieldsView();
    });
    connect(chkLog, &QCheckBox::toggled, this, [this](bool on) {
        memLog->setVisible(on);
        UpdateFieldsView();
    });
    connect(OKBtn, &QPushButton::clicked, this, &TExceptionReportDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Masked before it is stored: the shown text, the fields and the office hint all read
// ErrorMessage(), so they work from the masked text.
void TExceptionReportDlg::SetMessage(const QString& message) { FErrorMessage = MaskSecrets(message); }

void TExceptionReportDlg::OKBtnClick() {
    SubmitReport();
    accept();
}

void TExceptionReportDlg::SetScreenshot(const QString& path) {
    FScreenshotPath = path;
    QPixmap picture;
    if (!path.isEmpty())
        picture.load(path);
    if (!picture.isNull())
        imgScreenshot->setPixmap(picture.scaled(imgScreenshot->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    chkScreenshot->setChecked(!path.isEmpty());
    // The toggled signal comes only when the state changes. For a box that was already ticked, as
    // the constructor leaves it, the visibility has to be set here.
    imgScreenshot->setVisible(chkScreenshot->isChecked());
}

void TExceptionReportDlg::Classify() {
    const QString shown = ExceptionReport::ShownText(ErrorMessage());
    lblMessage->setText(shown);
    lblMessage->setToolTip(shown);
    // The order matters: the hint is applied to the fields filled just before, and the preview
    // comes last so that it shows both.
    FillReportFields();
    ApplyOfficeHint();
    UpdateFieldsView();
}

int TExceptionReportDlg::ClassifyAndShow() {
    Classify();
    return ExecModal(*this);
}

void TExceptionReportDlg::FillReportFields() {
    QString info;
    // Without a GUI application object to ask, a shorter description is put together from the
    // system version, language and decimal separator.
    if (TApp* app = TApp::IsGUI() ? TApp::Instance() : nullptr)
        info = app->SystemInfo();
    else
        info = OSVersionText() + QStringLiteral("\r\nSystem Language: ") + SystemLanguageName() +
               QStringLiteral("\r\nSystem Decimal Separator: ") + SystemDecimalSeparator();
    ExceptionReport::FillFields(FReportFields, ErrorMessage(), info);
}

void TExceptionReportDlg::ApplyOfficeHint() {
    const QString hint = ExceptionReport::ApplyOfficeHint(FReportFields, ErrorMessage(), DebugLogText());
    // No hint was found, so the link keeps its general caption.
    if (hint.isEmpty())
        return;
    lblNotify->setText(hint);
    lblNotify->setToolTip(hint);
}

QString TExceptionReportDlg::DescribeFields() const {
    // Works on a copy, so ticking boxes does not alter the report itself. The screenshot goes
    // through the same function as at submission, which keeps the preview in line with what is
    // sent.
    TReportFields fields = FReportFields;
    ExceptionReport::SetScreenshotField(fields, chkScreenshot->isChecked(), FScreenshotPath);
    QString text;
    for (const auto& [name, value] : fields.Items())
        text += name + QStringLiteral(": ") +
                (name == QLatin1String("screenshot") ? value + QStringLiteral(" (the picture)") : value) + u'\n';
    // The log is only mentioned, because its full text already stands in memLog.
    if (chkLog->isChecked())
        text += QStringLiteral("log: the log shown above\n");
    return text;
}

void TExceptionReportDlg::UpdateFieldsView() { memFields->setPlainText(DescribeFields()); }

void TExceptionReportDlg::SubmitReport() {
    SetScreenshotField();
    SetLogField();
    PostReport();
}

void TExceptionReportDlg::SetScreenshotField() {
    ExceptionReport::SetScreenshotField(FReportFields, chkScreenshot->isChecked(), FScreenshotPath);
}

void TExceptionReportDlg::SetLogField() {
    if (!chkLog->isChecked()) {
        ExceptionReport::SetLogField(FReportFields, false, QString());
        return;
    }
    ExceptionReport::SetLogField(FReportFields, true, DebugLogText());
    // Emptied only after the text has been put into the fields, so the next report does not repeat
    // these entries.
    TDebugHelper::ClearLog();
}

void TExceptionReportDlg::PostReport() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FReplyHtml = ExceptionReport::Post(FReportFields);
    } catch (const Exception& e) {
        // Override cursors stack, so each way out has to restore exactly once. Here it happens
        // before the message box, which would otherwise appear under the wait cursor. FReplyHtml
        // is not assigned on this path.
        QApplication::restoreOverrideCursor();
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Error, e.Message());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void ShowExceptionReport(const QString& message) {
    QWidget* active = QApplication::activeWindow();
    // Taken before the dialog exists, so the picture shows the window as it was at the error.
    const QString screenshot = TakeScreenshot(active);
    QString reply;
    QString keyword;
    {
        TExceptionReportDlg dlg(active);
        dlg.SetMessage(message);
        dlg.SetScreenshot(screenshot);
        dlg.ClassifyAndShow();
        // Copied out because the dialog is destroyed at the end of this block, before the reply
        // page opens. A dialog closed without sending leaves the reply empty, and then no page
        // follows.
        reply = dlg.ReplyHtml();
        keyword = dlg.ReportFields().Value(QStringLiteral("keyword"));
    }
    if (!reply.trimmed().isEmpty())
        ShowHtmlText(active, reply, !keyword.isEmpty());
}
