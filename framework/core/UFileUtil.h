#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// Plain routines over text files: head and tail lines, the preview text of the
// source pages, sizes, encodings, file names, modified times and one-line writes.

// Up to n lines read with the named encoding, each without its trailing
// characters below code 33. The list is cleared first.
void ReadHeadLines(const QString& fileName, int n, QStringList& lines, const QString& encodingName);
// The first line, in the encoding of the byte-order mark (or detected).
QString ReadFirstLine(const QString& fileName);
// The first n lines (encoding from DetectEncoding), each followed by CR LF.
QString ReadHeadText(const QString& fileName, int n);
// The last min(size, maxBytes) bytes in the ANSI code page, up to the first NUL;
// empty when the file cannot be read.
QString ReadTailBytes(const QString& fileName, qint64 maxBytes);
// The last n lines of the text, each followed by CR LF (n = 0, or no more than
// n lines: the text unchanged).
QString LastLines(const QString& text, int n);
// The last n lines of the last mebibyte, decoded as the head of the file is.
QString ReadTailText(const QString& fileName, int n);
// The whole file decoded by its byte-order mark (without one: UTF-8 when the
// bytes are valid UTF-8, else the ANSI code page), every line followed by CR LF.
QString LoadTextFile(const QString& fileName);
// The first n characters of LoadTextFile, decoding only a prefix of the file.
QString ReadHeadChars(const QString& fileName, int n);
// The preview text of a file with lineCount lines.
QString FilePreview(const QString& fileName, qint64 lineCount);
// Raises Exception when the file cannot be opened.
qint64 FileByteSize(const QString& fileName);
QString SizeText(const QString& fileName);
// The size for display with the given decimal separator.
QString SizeToText(qint64 size, QChar decimalSeparator);
// "UTF-8", "Unicode" or "Unicode Big Endian": by the byte-order mark, else GuessUtf16.
QString DetectEncoding(const QString& fileName);
QString ExtractFileBaseName(const QString& path);
// The path without the extension of its last part ("/", "\" and ":" separate parts).
QString RemoveFileExt(const QString& path);
// The last-write time in local time; a null date-time when the file is missing.
QDateTime GetFileModifiedTime(const QString& fileName);
// What tells one version of a file from the next, for caches: a rewrite within
// the resolution of the clock that stamps it keeps the time, so the size
// counts too. Size is -1 when the file cannot be read.
struct TFileVersion {
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    bool operator==(const TFileVersion&) const = default;
};
TFileVersion FileVersionOf(const QString& fileName);
// Writes the text and CR LF in UTF-8 (through a temporary file renamed at the
// end); nothing for an empty name. Raises "I/O error <errno>".
void WriteTextFile(const QString& text, const QString& fileName);
// Appends the text and CR LF in UTF-8, creating the file.
void AppendTextLine(const QString& text, const QString& fileName);
// Empty when the file can be written, else the error message. An existing file
// is opened for writing without being changed; a new one is created holding CR LF.
QString TryWriteFile(const QString& fileName);
// Empty when the file can be written, else a message naming the file or its
// folder. Writes nothing: an existing file is opened for appending without
// being changed; for a new one the folder must exist (it is created first when
// createFolder is set) and accept a new file.
QString CheckFileWritable(const QString& fileName, bool createFolder);
// Why no new file can be made in the folder, empty when one can: it does not
// exist, is not a folder, or refuses a probe file (removed at once).
QString CheckFolderWritable(const QString& folder);
// Creates the folder and its missing parents; failures are ignored.
void ForceFolders(const QString& path);

// The absolute path of a name, a relative one taken from the current folder (a
// session's own folder while it runs or is shown); blanks alone stay as they are.
QString FullPath(const QString& path);
// The absolute path of a file with its links and its folder's links resolved,
// so that two names of one file, existing or not yet, give the same key.
QString FilePathKey(const QString& path);
// Whether two names (neither empty) name one file.
bool SameFilePath(const QString& a, const QString& b);
