#pragma once
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

// File-name masks as the desktop platform matches them: "*" any run of
// characters, "?" one character, letters without regard to case; a mask ending
// in ".*" also matches names without a dot ("*.*" matches README), and one
// ending in "." matches names without a dot only.
bool MatchesFileMask(const QString& name, const QString& mask);

// The extension of a name or mask: the text from its last "." on, empty when
// it has none (".csv" for "*.csv", ".*" for "*.*").
QString MaskExtension(const QString& text);

// Whether the scanner takes a file for one mask: the name matches the mask and,
// unless the mask's extension is ".*", the name's extension equals the mask's
// without regard to case (so "*.csv" takes a.csv and B.CSV, not c.csvx, and
// "*" only names without an extension).
bool FileMaskTakes(const QString& name, const QString& mask);

// A mask list such as "*.txt;*.dat": taken when one of its masks takes it.
bool FileMasksTake(const QString& name, const QString& masks);

// Lists the files of a folder that match a filter, optionally with its
// subfolders. Each folder's names are taken in sorted order (without regard to
// case, then exactly), so that runs are repeatable; a folder's own files come
// first, then each subfolder, depth first. Directory links and hidden folders
// are not followed.
class TFolderScanner : public TObject {
    QUORLANE_CLASS(TFolderScanner)
public:
    QString Folder;  // ends with "/"
    QString Filter;  // a mask or a ";"-separated mask list
    bool Recursive = false;
    bool AcceptEmptyFirstFile = false;
    int Count = 0;
    QString FirstFile;  // the first file found that is not empty
    QStringList Files;  // full paths, in the order found

    void SetFolder(const QString& folder) { Folder = folder; }
    void SetFilter(const QString& filter) { Filter = filter; }
    void SetRecursive(bool value) { Recursive = value; }
    void Clear();
    // Adds what it finds to what is there (callers clear first). An empty
    // folder name finds nothing.
    void Scan();

private:
    void ScanFolder(const QString& folder, QStringList& visited);
};
