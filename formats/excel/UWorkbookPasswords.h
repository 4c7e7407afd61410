#pragma once
#include <QString>

// Where the password of an encrypted workbook comes from, session files never
// holding one: the environment (QUORLANE_XLS_PASSWORD), or the settings store,
// where the window keeps it (encrypted, as the logon passwords are) only for a
// workbook whose password the user chose to save.
namespace WorkbookPasswords {

QString EnvironmentName();
// The password saved for the workbook; empty when there is none.
QString Saved(const QString& fileName);
void Save(const QString& fileName, const QString& password);
void Forget(const QString& fileName);
// A run's password when the options give none: the environment's, else the
// one saved for the workbook.
QString ForRun(const QString& fileName);

}  // namespace WorkbookPasswords
