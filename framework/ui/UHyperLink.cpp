/*
 * Makes a label act as a link: a left click ends in LinkClick, which runs OnClick if set and
 * otherwise opens the URL.
 */
#include "framework/ui/UHyperLink.h"

#include <QMouseEvent>

#include "framework/ui/UUiServices.h"

THyperLink::THyperLink(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    SetLinkColor(Qt::blue);
}

void THyperLink::SetLinkColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The button must come up inside the label, so dragging off it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        LinkClick();
}

void THyperLink::LinkClick() {
    // OnClick takes over completely: the URL is not opened and the colour stays.
    if (OnClick) {
        OnClick();
        return;
    }
    if (FUrl.isEmpty())
        return;
    OpenUrl(window(), FUrl);
    SetLinkColor(QColor(0x80, 0x00, 0x80));
}

bool THyperLink::OpenUrl(QWidget* parent, const QString& url) { return OpenWithDesktopOrTell(parent, url); }
