#pragma once
#include <QString>

#include "common/src/base/UObject.h"

// Version and architecture of an office program that could serve workbooks.
struct TOfficeComponent {
    QString Version;       // "v16.0.1 build 2", empty when there is none
    QString Architecture;  // "x64" or "x86"
    // "version (architecture)", as the error report sends it.
    QString ReportText() const { return Version + QStringLiteral(" (") + Architecture + u')'; }
};

// The facts a hint is made from.
struct TOfficeFacts {
    TOfficeComponent Access;
    TOfficeComponent Excel;
    QString OsArchitecture;       // "x64" when the system's description says 64 bits, else "x86"
    QString ProgramArchitecture;  // "x64" for a 64-bit build, else "x86"

    // The facts of this system: Access and Excel are the executables named by
    // the settings AccessPath and ExcelPath (no version and "x86" when a value
    // is empty or its file is missing).
    static TOfficeFacts Platform();
};

// Finds the likely cause of an error about an Access database: an office
// engine that is missing, too old or of the other architecture.
class TOfficeVersionSolution : public TObject {
    QUORLANE_CLASS(TOfficeVersionSolution)
public:
    explicit TOfficeVersionSolution(TOfficeFacts facts = TOfficeFacts::Platform()) : FFacts(std::move(facts)) {}

    // Whether a hint was found for the text; Solution and Keyword then hold it.
    bool Solve(const QString& text);

    QString Text;
    QString Solution;
    QString Keyword;  // "office_engine" or "arch"

    // The number between the first "v" and the next "." (0 when none).
    static int MajorVersion(const QString& version);

private:
    TOfficeFacts FFacts;
};
