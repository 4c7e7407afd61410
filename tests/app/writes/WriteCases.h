#pragma once
// The destinations that the failing-write tests try, and the runs that try
// them: quorlane (or, for the saves only the window makes, this test program
// as a helper) with FailShim.cpp preloaded over a folder "work" that holds
// every file the run writes.
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <memory>

#include "support/TestSupport.h"

namespace writes {

// The records of each source file of the cases.
constexpr int kSourceRows = 3000;

using TKeys = QList<QPair<QString, QString>>;

// What the shim does to the counted calls (those on the files of "work").
struct TShim {
    long FailAt = 0;            // the n-th counted call fails (1-based; 0: none)
    int Error = 0;              // with this error number
    bool Sticky = false;        // and every later data write fails too: the disk stays full
    bool Short = false;         // a failing write first writes half its bytes
    long GateAt = 0;            // the run waits before the n-th counted call
    const char* Gate = "gate";  // at this gate (runs at the same time wait at gates of their own)
    bool Trace = false;         // the counted calls are listed (Calls())
};

// A counted call: "write", "fsync", "close", "rename" or "link", and its file.
struct TCall {
    QString Family;
    QString Path;
};

struct TRunResult {
    bool Finished = false;
    int ExitCode = -1;
    QString Output;  // standard error, then the run log
};

// Every file and folder below a folder, by relative name, with its bytes.
using TSnapshot = QMap<QString, QByteArray>;
TSnapshot Snapshot(const QString& folder);

class TWriteJob;

// One destination: how its folder is filled and what file it writes.
struct TDestCase {
    const char* Name;
    void (*Prepare)(TWriteJob& job);
};
const QList<TDestCase>& DestCases();
const TDestCase& DestCase(const QString& name);

// How the target of a job is named.
enum class TNaming { Usual, TooLong };

class TWriteJob {
public:
    TWriteJob(const TDestCase& destCase, TNaming naming = TNaming::Usual);
    ~TWriteJob();

    // The folder of the files written, the file whose writes are tried, and the base name of its name.
    QString Work;
    QString Target;
    QString Stem;
    // The session of the run (outside "work") and its keys; empty for a helper run.
    QString Session;
    TKeys Keys;
    // The run log (outside "work" unless the log is the target).
    QString Log;
    // The save a helper run makes ("session" or "batch"); empty for a quorlane run.
    QString Helper;
    QString HelperSource;
    // The exit status of a run that nothing disturbs (1 when it has bad rows).
    int CleanExit = 0;
    // The log only grows: a failed run may add whole lines to it.
    bool AppendOnly = false;
    // A second run at the same time takes part without being refused (the log).
    bool RivalsShare = false;
    // The second run at the same time writes another destination (the bad-row file's).
    QString RivalDest;
    // Where the file goes when its folder is read-only; empty: the run fails.
    QString ReadOnlyTarget;

    // The files of "work" as prepared, and back to them.
    const TSnapshot& Initial() const { return FInitial; }
    void Reset();
    // Runs to the end (at most a minute, then the run is killed).
    TRunResult Run(const TShim& shim = {}, bool rival = false);
    // Starts a run, and waits for the end of one started.
    std::unique_ptr<QProcess> Start(const TShim& shim, bool rival = false);
    TRunResult Finish(QProcess& process);
    // Whether the run reached the gate (false when it ended first); lets the
    // runs waiting at a gate go on.
    bool WaitAtGate(QProcess& process, const char* gate = "gate");
    void OpenGate(const char* gate = "gate");
    // The counted calls of the last traced run.
    QList<TCall> Calls() const;
    // Runs without the right to write where the file modes forbid it, even as root.
    bool WithoutOverride = false;

    QString Root() const { return FRoot.Path(); }
    QString RootFile(const QString& name) const { return FRoot.File(name); }

private:
    QStringList Arguments(bool rival) const;
    QProcessEnvironment Environment(const TShim& shim) const;

    testsupport::TempDir FRoot;
    TSnapshot FInitial;
};

// Whether runs can be kept from writing into a read-only folder: true unless
// this process is root without the right to drop that right from a child.
bool CanDropOverride();

// "python3 -c script args" with the Debian modules (openpyxl, xlwt); fails the test when it fails.
void Python(const QString& script, const QStringList& args);

}  // namespace writes
