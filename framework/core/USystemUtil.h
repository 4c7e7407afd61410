#pragma once
#include <QString>
#include <QStringList>

// System information and the user's folders.

// "<name> (Version <major>.<minor>, Build <build>, 64-bit Edition)" (or 32-bit).
QString OSVersionText();
bool IsWindows64();         // the system is a 64-bit one
QString WindowsBitness();   // "x64" or "x86"
QString AppBitness();       // the program's own: "x64" or "x86"
QString AppVersionLabel();  // the program's version and " (x64)"

// The paths of Access and Excel under "Software\Velmorra\<program name>", as
// the user set them (empty when not set); reading them writes nothing.
QString AccessPathHint();
QString ExcelPathHint();
QString AccessVersionText();
QString ExcelVersionText();
QString AccessBitness();
QString ExcelBitness();
// "x64" for a 64-bit executable (ELF or PE), "x86" for anything else or a missing file.
QString ExeBitness(const QString& fileName);
// "v<major>.<minor>.<release> build <build>" for the program's own file or a Windows
// executable with a version record; a "GetFileVersionInfo failed: (<code>) <text>"
// line for a file that cannot be opened; else empty.
QString FileVersionText(const QString& fileName);

QString AppDataFolder();    // no trailing separator; empty on failure
QString DocumentsFolder();  // no trailing separator; empty on failure
// AppDataFolder/name/, created when missing; raises "Cannot create "<folder>"".
QString AppDataSubFolder(const QString& name);
QString ProductFolder();                        // AppDataSubFolder("Quorlane")
QString ExceptionLogPath(const QString& name);  // AppDataSubFolder(name) + "exception.log"
QString ProgramFileName();                      // the running executable's file name, without folder

QString SystemLanguageName();
QString SystemDecimalSeparator();

// Runs the program with its arguments (no shell) in the folder and returns its
// standard output and error; the empty text when it cannot start. The run is
// killed after the time limit.
QString RunAndCapture(const QStringList& command, const QString& folder, int timeoutMs = 30000);
// Whether a local TCP port is in the listening state.
bool IsPortListening(int port);
