#pragma once
#include <QDialog>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "framework/ui/UModal.h"
#include "framework/ui/UUiServices.h"
#include "platform/USettingsStore.h"
#include "tests/framework/ui/UiTestSupport.h"
#include "tests/support/RecordingUiServices.h"

// For one test: a recorder in place of the message boxes and file dialogs,
// a private settings file and application-data folder, and a hook that answers
// modal dialogs (by default: look at nothing, cancel).
class TUiTestScope {
public:
    TUiTestScope() : Recorder((uitest::App(), new TRecordingUiServices)) {
        FPrevious = SetUiServices(std::unique_ptr<TUiServices>(Recorder));
        SettingsStore::SetFileName(FDir.filePath(QStringLiteral("settings.ini")));
        FOldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FDir.filePath(QStringLiteral("data")).toLocal8Bit());
        SetModalHook([this](QDialog& d) {
            Shown.push_back(d.objectName());
            return OnModal ? OnModal(d) : int(QDialog::Rejected);
        });
    }
    ~TUiTestScope() {
        SetModalHook({});
        SettingsStore::SetFileName(QString());
        if (FOldData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FOldData);
        SetUiServices(std::move(FPrevious));
    }
    QString Folder() const { return FDir.path(); }
    QString File(const QString& name) const { return FDir.filePath(name); }

    TRecordingUiServices* Recorder;        // owned by the services slot
    std::function<int(QDialog&)> OnModal;  // answers each modal dialog
    QStringList Shown;                     // object names of the dialogs shown

private:
    std::unique_ptr<TUiServices> FPrevious;
    QTemporaryDir FDir;
    QByteArray FOldData;
};
