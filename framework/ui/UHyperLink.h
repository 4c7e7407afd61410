#pragma once
#include <QLabel>
#include <functional>

// A link label: blue and underlined with the hand cursor; a click opens URL
// with the desktop and the link turns purple. An empty URL does nothing.
class THyperLink : public QLabel {
public:
    explicit THyperLink(QWidget* parent = nullptr);

    const QString& URL() const { return FUrl; }
    void SetURL(const QString& url) { FUrl = url; }
    // What a click does instead of opening URL, when set.
    std::function<void()> OnClick;
    void LinkClick();
    // Opens the address with the desktop; a failure is shown in a message box.
    static bool OpenUrl(QWidget* parent, const QString& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetLinkColor(const QColor& color);
    QString FUrl;
};
