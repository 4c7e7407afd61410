#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// File names are bytes on Linux; Qt's paths are text and pass over (or cannot
// open) a name that is not valid UTF-8. Here such a name is kept whole: each
// byte that is not part of valid UTF-8 is held in the text as the lone
// surrogate U+DC80..U+DCFF of its value, which no valid UTF-8 name decodes to,
// so the text converts back to exactly the bytes the system holds.
namespace FileNameBytes {

QString Decode(const QByteArray& name);
QByteArray Encode(const QString& name);
// The name holds a byte that is not part of valid UTF-8.
bool HasStrayBytes(const QString& name);
// The name as a person reads it: each stray byte written "\xNN".
QString Shown(const QString& name);
// Every name of a list as Shown gives it.
QStringList Shown(const QStringList& names);

// The identity of a file on its file system.
struct TFileId {
    quint64 Device = 0;
    quint64 Inode = 0;
    bool operator==(const TFileId&) const = default;
};
// False when the path names nothing (links are followed); error then holds
// the system's error number.
bool IdOf(const QString& path, TFileId& id);
bool IdOf(const QString& path, TFileId& id, int& error);

struct TEntry {
    QString Name;               // without the folder; stray bytes kept (Decode)
    bool IsFile = false;        // a regular file, also through a link
    bool IsFolder = false;      // a folder, not through a link
    bool IsFolderLink = false;  // a link that leads to a folder
    bool IsLink = false;        // a symbolic link, whatever it leads to
    // The system's error number when the entry, or what its link leads to,
    // could not be looked at (0 when it could); IsFolder then tells what the
    // folder's listing says it is.
    int Error = 0;
    qint64 Size = 0;
    TFileId Id;
};
// Every entry of a folder but "." and "..", whatever bytes its name holds.
// False with the system's reason (and its error number) when the folder
// cannot be read.
bool ListFolder(const QString& folder, std::vector<TEntry>& entries, QString& error, int* errorNumber = nullptr);
// The text of a symbolic link as the system holds it; empty for a path that is no link.
QString LinkText(const QString& path);

// A path that Qt opens and that leads to the file: the path itself when it has
// no stray byte, else a link made once per path in a private temporary folder
// of this process (its file name is the original one with "_" for each stray
// byte, so the extension stays). Raises when the link cannot be made.
QString OpenablePath(const QString& path);
// OpenablePath for a file named by the user: when its folder holds a stray
// byte the folder is linked, so that the file's neighbours and relative names
// are found through the link; then the file itself when its own name holds one.
QString OpenableFilePath(const QString& path);
// The path made absolute against the current folder, whatever bytes the
// folder's name holds (Qt's current path cannot name stray bytes).
QString AbsolutePath(const QString& path);
// The folder that holds the file a path names, as a path Qt opens: for a
// stand-in link of OpenablePath, the folder of the file it stands for (itself
// reached through a link when its name holds a stray byte), so that names
// relative to the file are found beside the file and not beside the link.
QString OpenableFolderOf(const QString& path);
// The arguments this process was started with, program first, each Decoded
// byte for byte; empty when the system does not give them.
QStringList ProcessArguments();
// The path a link of OpenablePath stands for; any other path as it is.
QString OriginalPath(const QString& path);
// The text with every link of OpenablePath in it replaced by its original path.
QString WithOriginalPaths(const QString& text);

}  // namespace FileNameBytes
