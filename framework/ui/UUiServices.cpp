/*
 * Routes message boxes, file dialogs and desktop opening through one replaceable object. Callers
 * reach it with UiServices(), which makes the Qt implementation on first use, while SetUiServices
 * swaps in another and hands back the old one. The helper functions go through UiServices() too,
 * so a replacement also receives their messages.
 */
#include "framework/ui/UUiServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace {

// A function-local static is created on first call, so the holder is ready even if another file's
// static initialisation asks for it.
std::unique_ptr<TUiServices>& Current() {
    static std::unique_ptr<TUiServices> services;
    return services;
}

QMessageBox::Icon IconOf(TUiServices::TMessageKind kind) {
    switch (kind) {
    case TUiServices::TMessageKind::Information: return QMessageBox::Information;
    case TUiServices::TMessageKind::Warning: return QMessageBox::Warning;
    case TUiServices::TMessageKind::Error: return QMessageBox::Critical;
    case TUiServices::TMessageKind::Confirmation: return QMessageBox::Question;
    }
    // Reached only by a value outside the enumeration, since the switch covers its four kinds.
    return QMessageBox::NoIcon;
}

}  // namespace

void TQtUiServices::ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) {
    QMessageBox box(IconOf(kind), QStringLiteral("Quorlane"), text, QMessageBox::Ok, parent);
    box.exec();
}

TUiServices::TAnswer TQtUiServices::Ask(QWidget* parent, TMessageKind kind, const QString& text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    QMessageBox box(IconOf(kind), QStringLiteral("Quorlane"), text, buttons, parent);
    switch (box.exec()) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    // Closing the box without a choice lands here. Without a Cancel button it counts as No, so a
    // caller that didn't ask for Cancel never receives it.
    default: return withCancel ? TAnswer::Cancel : TAnswer::No;
    }
}

QString TQtUiServices::OpenFileName(QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QStringList TQtUiServices::OpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                                         const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, start, filter);
}

QString TQtUiServices::SaveFileName(QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

QString TQtUiServices::FolderName(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool TQtUiServices::OpenWithDesktop(const QString& fileOrUrl) {
    const QUrl url(fileOrUrl);
    const QString scheme = url.scheme().toLower();
    // Only these schemes are opened as addresses. Anything else is taken as a path: "notes.txt"
    // has an empty scheme and goes on to the file check.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return QDesktopServices::openUrl(url);
    if (!QFileInfo::exists(fileOrUrl))
        return false;
    // A relative path is resolved against the current directory first, because a file URL needs
    // the full path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath()));
}

bool OpenWithDesktopOrTell(QWidget* parent, const QString& fileOrUrl) {
    if (UiServices().OpenWithDesktop(fileOrUrl))
        return true;
    const QString scheme = QUrl(fileOrUrl).scheme().toLower();
    // Must name the same schemes as TQtUiServices::OpenWithDesktop; otherwise an address could be
    // reported as a file that does not exist.
    const bool address =
        scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
    QString text;
    // The empty name is tested first, as it would also fail the existence test and give a message
    // with empty quotes.
    if (fileOrUrl.isEmpty())
        text = QStringLiteral("There is no file to open.");
    else if (!address && !QFileInfo::exists(fileOrUrl))
        text = QStringLiteral("The file \"") + fileOrUrl + QStringLiteral("\" does not exist.");
    else
        text = QStringLiteral("There is no application associated with \"") + fileOrUrl +
               QStringLiteral("\". Install a program that opens it, or register one for this kind of ") +
               (address ? QStringLiteral("address") : QStringLiteral("file")) +
               QStringLiteral(" in the desktop's settings (xdg-mime).");
    UiServices().ShowMessage(parent, TUiServices::TMessageKind::Error, text);
    return false;
}

void WarnAbout(QWidget* control, const QString& text) {
    UiServices().ShowMessage(control ? control->window() : nullptr, TUiServices::TMessageKind::Warning, text);
}

TUiServices& UiServices() {
    auto& current = Current();
    // The holder is empty at the start and after SetUiServices(nullptr); both cases get a new Qt
    // implementation here.
    if (!current)
        current = std::make_unique<TQtUiServices>();
    return *current;
}

std::unique_ptr<TUiServices> SetUiServices(std::unique_ptr<TUiServices> services) {
    // The caller owns the result, which is null if no services existed yet. A reference taken
    // earlier from UiServices() stays valid only as long as that result is kept.
    auto previous = std::move(Current());
    Current() = std::move(services);
    return previous;
}
