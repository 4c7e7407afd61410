#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "common/src/base/UObject.h"
#include "platform/UFileNameBytes.h"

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
// "*" only names without an extension). A name that begins with a dot (a
// hidden file, such as the "._a.csv" macOS leaves beside a.csv) is taken only
// by a mask that begins with a dot, as shells do.
bool FileMaskTakes(const QString& name, const QString& mask);

// A mask list such as "*.txt;*.dat": taken when one of its masks takes it.
bool FileMasksTake(const QString& name, const QString& masks);

// Lists the files of a folder that match a filter, optionally with its
// subfolders. Each folder's names are taken in sorted order (without regard to
// case, then exactly), so that runs are repeatable; a folder's own files come
// first, then each subfolder, depth first. Directory links and hidden folders
// are not followed. Names are taken as the system holds them, also those that
// are not valid UTF-8 (see FileNameBytes). What the scan can not read (a
// subfolder it may not list, a file it may not look at, a link the filter
// takes that leads nowhere) stands among the files where it was met, with the
// system's reason, so that its item fails instead of its files going missing.
class TFolderScanner : public TObject {
    QUORLANE_CLASS(TFolderScanner)
public:
    QString Folder;  // ends with "/"
    QString Filter;  // a mask or a ";"-separated mask list
    bool Recursive = false;
    bool AcceptEmptyFirstFile = false;
    int Count = 0;
    QString FirstFile;         // the first file found that is not empty
    QStringList Files;         // full paths, in the order found
    QStringList Skipped;       // files and folders passed over by SetSkipped and Remove
    QStringList SkippedLinks;  // links to folders that a recursive scan passed over
    // Why the folder scanned could not be read ("Permission denied"); empty
    // when it could, or when it does not exist.
    QString FolderError;

    void SetFolder(const QString& folder) { Folder = folder; }
    void SetFilter(const QString& filter) { Filter = filter; }
    void SetRecursive(bool value) { Recursive = value; }
    void Clear();
    // Adds what it finds to what is there (callers clear first). An empty
    // folder name finds nothing.
    void Scan();
    // Files and folders that scans pass over, by identity (a run's own files).
    void SetSkipped(std::vector<FileNameBytes::TFileId> ids) { FSkipped = std::move(ids); }
    // Leaves out (into Skipped) the files found for which leaveOut answers
    // true; the order stays and the first file follows.
    void Remove(const std::function<bool(const QString&)>& leaveOut);
    // Why the entry of Files at path could not be read, naming it and the
    // system's reason; empty for a file that was found.
    QString UnreadableText(const QString& path) const { return FUnreadable.value(path); }

private:
    void ScanFolder(const QString& folder, std::vector<FileNameBytes::TFileId>& visited, bool top);
    void TakeEntry(const QString& folder, const FileNameBytes::TEntry& e);
    void Take(const QString& path, qint64 size);
    // A folder (path without its "/"), file or link that could not be read.
    void TakeUnreadable(const QString& path, const QString& text);
    void FolderFailed(const QString& folder, int error, bool top);
    bool IsSkipped(const FileNameBytes::TFileId& id) const;

    std::vector<qint64> FSizes;           // of Files
    QHash<QString, QString> FUnreadable;  // path in Files -> why it could not be read
    std::vector<FileNameBytes::TFileId> FSkipped;
};
