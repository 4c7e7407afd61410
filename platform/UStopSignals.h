#pragma once
#include <QByteArray>
#include <QString>

// The signals that end a run from outside: SIGTERM (a scheduler's time limit,
// a shutdown), SIGINT (Ctrl-C) and SIGHUP (the terminal went away). Once
// Install ran, the first of them does not end the process: it is noted, and
// the run stops at its next step as a Stop from the window stops it, dropping
// what it was writing (the download, the conversion loop and its long steps
// ask Received). A second one ends the process at once, after removing the
// temporary files still open (TFileReplacement keeps them here).
namespace StopSignals {

// Installs the handlers; the command line does, before it runs anything.
void Install();
// The number of the signal received since Install; 0 when none.
int Received();
// "SIGTERM", "SIGINT" or "SIGHUP" for its number.
QString Name(int signal);

// A temporary file that a second signal removes; its slot (-1: none free,
// the file is then left to the first signal's orderly stop).
int KeepTemporary(const QByteArray& path);
void ForgetTemporary(int slot);

}  // namespace StopSignals
