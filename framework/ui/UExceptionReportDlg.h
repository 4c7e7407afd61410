#pragma once
#include <QDialog>

#include "framework/core/UExceptionReport.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The error dialog of a window run: shows what happened and, only when the
// person presses "Send Report" (or the report link), sends the report with
// what the dialog shows: the fields, the screenshot and the log when ticked.
class TExceptionReportDlg : public QDialog {
public:
    explicit TExceptionReportDlg(QWidget* parent = nullptr);

    void SetMessage(const QString& message);
    // With a path the picture is shown and "Include Screenshot" ticked; without one it is unticked.
    void SetScreenshot(const QString& path);
    // Fills the shown text and the fields (FillReportFields, ApplyOfficeHint).
    void Classify();
    // Classify, then shows the dialog modally; the dialog's result.
    int ClassifyAndShow();
    // The fields app_name to msg for the message.
    void FillReportFields();
    // An office hint for the message (else for the log): shown by the report
    // link and sent as "keyword".
    void ApplyOfficeHint();
    // SetScreenshotField, SetLogField, PostReport.
    void SubmitReport();
    // "screenshot" when the box is ticked and there is a picture; else no such field.
    void SetScreenshotField();
    // "log" with the debug memory log when the box is ticked, which then
    // empties the memory log; else no such field.
    void SetLogField();
    // Sends the fields; a failure is shown and nothing more happens.
    void PostReport();
    // "Send Report": SubmitReport, then the dialog closes accepted.
    void OKBtnClick();

    const QString& ErrorMessage() const { return FErrorMessage; }
    const TReportFields& ReportFields() const { return FReportFields; }
    const QString& ReplyHtml() const { return FReplyHtml; }
    // Text of the fields as they would be sent (shown to the person before sending).
    QString DescribeFields() const;

    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QCheckBox* chkScreenshot = nullptr;
    QLabel* imgScreenshot = nullptr;
    QCheckBox* chkLog = nullptr;
    QPlainTextEdit* memLog = nullptr;
    QPlainTextEdit* memFields = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void UpdateFieldsView();
    QString FErrorMessage;
    QString FScreenshotPath;
    TReportFields FReportFields;
    QString FReplyHtml;
};

// The path of the last screenshot; empty when none was taken.
QString ScreenshotFile();
// Captures the window into "screenshot.jpg" of the product folder
// (CaptureScreenToJpeg) and returns the path; empty when there is no window or
// the file cannot be written.
QString TakeScreenshot(QWidget* window);
// Copies the picture of the window's rectangle into a JPEG file (quality 70);
// false when there is no picture or the file cannot be written.
bool CaptureScreenToJpeg(QWidget* window, const QString& fileName);
// The whole report for a message of a window run: screenshot of the active
// window, the dialog, then the server's reply page when one came back.
void ShowExceptionReport(const QString& message);
