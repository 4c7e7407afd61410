/*
 * Moves the error limit and the log file name between their two controls and the session options.
 * InitUI takes the controls and proposes a log file for the day; the save and load methods copy
 * values once both options and controls are present. A change of the log file text goes through
 * LogFileChanged, whoever made it.
 */
#include "framework/ui/UConvertMiscController.h"

#include <QDate>
#include <QSpinBox>

#include "framework/core/UFileUtil.h"
#include "framework/core/USystemUtil.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

void TConvertMiscController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FMiscOptions = DeclaredCast<TConvertMiscOptions>(options, QStringLiteral("TDataConvertModel"));
}

QString TConvertMiscController::DefaultLogFile() {
    // The parts are joined without a separator, so the folder text has to end with one. Month and
    // day have two digits, and runs on the same day get the same name.
    return AppDataSubFolder(QStringLiteral("Quorlane")) + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

void TConvertMiscController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TConvertMiscUIPackage>(package, QStringLiteral("TPartUIPackage"));
    FErrorsToAllow = bundle->edtErrorsToAllow;
    FLogFile = bundle->edtLogFile;
    // The user can't type into the edit; names are set through SetFileName.
    FLogFile->setReadOnly(true);
    FLogFile->SaveMode = true;
    FLogFile->DefaultExt = QStringLiteral("log");
    FLogFile->Filter = QStringLiteral("Log files (*.log);;All files (*)");
    // Connected before the default name is set, so that name is checked as well.
    QObject::connect(FLogFile, &QLineEdit::textChanged, Context(), [this] { LogFileChanged(); });
    FLogFile->SetFileName(DefaultLogFile());
}

void TConvertMiscController::LogFileChanged() {
    const QString name = FLogFile->FileName();
    if (name.isEmpty())
        return;
    // Checks without writing; the folder must exist.
    const QString error = CheckFileWritable(name, false);
    if (error.isEmpty())
        return;
    UiServices().ShowMessage(FLogFile->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("Can not create log file \"") + name + QStringLiteral("\": ") + error +
                                 QStringLiteral(", please select another file."));
    // Clearing changes the text and so calls this method again; the test for an empty name ends
    // that second call.
    FLogFile->clear();
}

void TConvertMiscController::DoSaveSessionOptions() {
    // InitUI sets both control pointers together, so testing one of them covers FLogFile too.
    if (!FMiscOptions || !FErrorsToAllow)
        return;
    FMiscOptions->ErrorsToAllow = FErrorsToAllow->value();
    FMiscOptions->LogFile = FLogFile->FileName();
}

void TConvertMiscController::DoLoadSessionOptions() {
    if (!FMiscOptions || !FErrorsToAllow)
        return;
    FErrorsToAllow->setValue(FMiscOptions->ErrorsToAllow);
    FLogFile->SetFileName(FMiscOptions->LogFile);
}
