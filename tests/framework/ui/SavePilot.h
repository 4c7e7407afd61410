/*
 * Lets a test get past the modal save dialog, which blocks its caller, by polling from a timer
 * that the dialog's own event loop keeps serving.
 */
#pragma once
#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <utility>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/USessionSaveDlg.h"

// Answers the session save dialog with a name, from the dialog's own loop.
class TSavePilot {
public:
    // The lambda holds this, so the pilot must outlive the dialog call; other modal widgets are
    // ignored.
    explicit TSavePilot(QString name) : FName(std::move(name)) {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto* save = dynamic_cast<TSessionSaveDlg*>(QApplication::activeModalWidget())) {
                save->edtSessionFile->SetFileName(FName);
                save->btnSave->click();
            }
        });
        FTimer.start();
    }

private:
    QString FName;
    QTimer FTimer;
};
