#pragma once
#include <QString>

class TSourceOptions;

// The output file name that a destination proposes for a name: the name with
// "*", "\", "/" and "|" made "_", double quotes removed, lower-cased and made
// one file-name component; in the folder of the current file name (the
// documents folder when it has none); with the default extension.
QString ProposeDestFileName(const QString& currentFile, const QString& name, const QString& defaultExt);

// The proposal when the source changes: named after the source's item name in
// a many-to-one run, else after the source file's base name. When that is the
// source file itself (by file identity, whatever the spelling of the path), the
// base name with "*" made "_" and "_1" appended is proposed instead.
QString ProposeDestFileForSource(const TSourceOptions& source, bool nTo1, const QString& currentFile,
                                 const QString& defaultExt);
