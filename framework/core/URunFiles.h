#pragma once
#include <QList>
#include <QString>

// The files a command-line run keeps for itself (its log, its workspace): no
// download replaces them and no folder source reads them. The command line
// names them for the time of a run with a TRunFilesScope; a window run has none.
struct TRunFile {
    QString Role;  // how a message names it: "the log file", "the workspace file"
    QString Path;
};

const QList<TRunFile>& CurrentRunFiles();

class TRunFilesScope {
public:
    explicit TRunFilesScope(QList<TRunFile> files);
    ~TRunFilesScope();
    TRunFilesScope(const TRunFilesScope&) = delete;
    TRunFilesScope& operator=(const TRunFilesScope&) = delete;

private:
    QList<TRunFile> FSaved;
};
