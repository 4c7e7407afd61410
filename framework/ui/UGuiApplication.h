#pragma once
#include <QApplication>

// The window's application object: an exception that leaves an event handler
// goes to the application object instead of ending the program.
class TGuiApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

private:
    static void Handle(const QString& message);
};
