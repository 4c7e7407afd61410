/*
 * Catches exceptions at event delivery, since Qt does not support them passing through its event
 * loop, and reports such an event as not handled.
 */
#include "framework/ui/UGuiApplication.h"

#include <cstdio>

#include "common/src/base/UException.h"
#include "framework/app/UApp.h"
#include "platform/USecretMask.h"

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        Handle(e.Message());
    } catch (const std::exception& e) {
        Handle(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TGuiApplication::Handle(const QString& message) {
    try {
        // The handler may throw too; then the masked message goes to stderr.
        TApp::Instance()->HandleException(message);
    } catch (...) {
        std::fprintf(stderr, "%s\n", MaskSecrets(message).toLocal8Bit().constData());
    }
}
