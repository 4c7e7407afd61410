#pragma once
#include <QDialog>
#include <QTextBrowser>

// Shows an HTML text from outside: no script runs, nothing is loaded (no
// images, no style sheets, no frames, remote or local); a click on a link opens
// it with the desktop only when it is an http or https address.
class TSafeBrowser : public QTextBrowser {
public:
    explicit TSafeBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    int LoadRequests() const { return FLoadRequests; }

private:
    void LinkClicked(const QUrl& url);
    int FLoadRequests = 0;
};

class TWebBrowserForm : public QDialog {
public:
    explicit TWebBrowserForm(QWidget* parent = nullptr);
    // A blank page, then the text through LoadBrowserDocument.
    void LoadHtml(const QString& html);
    // The browser's document: the text trimmed, with "<html>" in front unless
    // it begins with it.
    void LoadBrowserDocument(const QString& html);
    TSafeBrowser* WebBrowser = nullptr;
};

// Shows the text in a modal browser form, maximised when asked.
void ShowHtmlText(QWidget* parent, const QString& html, bool maximize);
