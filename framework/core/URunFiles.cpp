/*
 * Keeps the current run files in one list; a scope extends it and its destructor restores it, so
 * scopes must end in reverse order.
 */
#include "framework/core/URunFiles.h"

namespace {
QList<TRunFile>& Files() {
    static QList<TRunFile> files;
    return files;
}
}  // namespace

const QList<TRunFile>& CurrentRunFiles() { return Files(); }

TRunFilesScope::TRunFilesScope(QList<TRunFile> files) : FSaved(Files()) {
    for (const TRunFile& f : files)
        if (!f.Path.isEmpty())
            Files().append(f);
}

TRunFilesScope::~TRunFilesScope() { Files() = FSaved; }
