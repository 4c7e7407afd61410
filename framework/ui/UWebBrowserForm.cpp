/*
 * Displays HTML in a modal dialog whose browser answers each resource request with empty bytes and
 * passes clicked links through a check before the desktop gets them. ShowHtmlText keeps the form
 * on the stack and fills it before the modal loop starts.
 */
#include "framework/ui/UWebBrowserForm.h"

#include <QVBoxLayout>

#include "framework/core/UExceptionReport.h"
#include "framework/ui/UModal.h"
#include "framework/ui/UUiServices.h"

TSafeBrowser::TSafeBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("WebBrowser"));
    // With both switches off a click never navigates the browser; anchorClicked is still emitted,
    // so LinkClicked alone decides what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { LinkClicked(url); });
}

QVariant TSafeBrowser::loadResource(int, const QUrl&) {
    ++FLoadRequests;
    // Empty, not nothing: for nothing the document would read a local file itself.
    return QVariant(QByteArray());
}

void TSafeBrowser::LinkClicked(const QUrl& url) {
    const QString text = url.toString();
    // A link that fails the check is dropped without a message.
    if (ExceptionReport::IsOpenableLink(text))
        OpenWithDesktopOrTell(window(), text);
}

TWebBrowserForm::TWebBrowserForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WebBrowserForm"));
    setWindowTitle(QStringLiteral("Web Browser"));
    WebBrowser = new TSafeBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser);
    resize(800, 600);
}

void TWebBrowserForm::LoadHtml(const QString& html) {
    WebBrowser->clear();
    LoadBrowserDocument(html);
}

void TWebBrowserForm::LoadBrowserDocument(const QString& html) {
    WebBrowser->setHtml(ExceptionReport::ReplyDocument(html));
}

void ShowHtmlText(QWidget* parent, const QString& html, bool maximize) {
    TWebBrowserForm form(parent);
    form.LoadHtml(html);
    // Adds the flag to the present state, so 800 x 600 stays the size to restore to.
    if (maximize)
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
    ExecModal(form);
}
