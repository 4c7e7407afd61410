/*
 * Reads the head, the tail or all of a text file, formats sizes, takes paths apart and compares
 * them, and writes files or tests whether they can be written. Reading settles the encoding first,
 * by byte-order mark or by looking at the bytes, and then decodes; a preview of many lines joins a
 * head and a tail that are read separately. Failure is told in different ways: some functions
 * raise, the writability tests return a message that is empty on success, and LoadTextFile gives
 * empty text.
 */
#include "framework/core/UFileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "framework/core/UBlockTextReader.h"
#include "common/src/base/UException.h"
#include "framework/core/UTextEncoding.h"
#include "platform/UAnsiCodePage.h"
#include "platform/USafeFile.h"
#include "platform/USystemFormatSettings.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kEllipsisBlock = QStringLiteral("\r\n\r\n...\r\n\r\n\r\n");
constexpr qint64 kTailBytes = 1048576;

// CR LF, a lone CR and a lone LF each end one line. A break at the very end adds no empty line:
// "a\n" is one line, while "a\r\n\nb" gives "a", "" and "b".
QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// The last line gets a CR LF too, so a text without a final break gains one; an empty list gives
// an empty text.
QString JoinLinesCrLf(const QStringList& lines) {
    QString out;
    for (const QString& l : lines)
        out += l + kCrLf;
    return out;
}

// Through ok a caller can tell a file that could not be opened or positioned from one that has no
// bytes there; both give an empty array.
QByteArray ReadBytesAt(const QString& fileName, qint64 offset, qint64 maxBytes, bool* ok = nullptr) {
    QFile f(fileName);
    if (ok)
        *ok = false;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !f.seek(offset))
        return QByteArray();
    if (ok)
        *ok = true;
    return f.read(maxBytes);
}

// Decodes bytes in an encoding of the reader. Without a byte-order mark,
// UTF-8 that is not valid falls back to the ANSI code page.
QString DecodeBytes(const QByteArray& bytes, const QString& encoding, qint64 skip = 0) {
    const char* d = bytes.constData() + skip;
    const qint64 n = bytes.size() - skip;
    QString out;
    if (encoding == QLatin1String("Unicode") || encoding == QLatin1String("Unicode Big Endian"))
        TextEncoding::DecodeUtf16(d, n, encoding != QLatin1String("Unicode"), out);
    else if (encoding != QLatin1String("UTF-8") || !TextEncoding::DecodeUtf8(d, n, out))
        TextEncoding::DecodeAnsi(d, n, out);
    return out;
}

// Encoding of a whole-file decode: the byte-order mark, else UTF-8 when the
// given bytes are valid UTF-8 (a cut-short last character allowed), else ANSI.
QString EncodingOfBytes(const QByteArray& bom, const QByteArray& bytes, bool prefix) {
    if (!bom.isEmpty())
        return BomToEncodingName(bom);
    return TextEncoding::IsValidUtf8(bytes.constData(), bytes.size(), prefix) ? QStringLiteral("UTF-8")
                                                                              : QStringLiteral("Ansi");
}

QString DecodeFileStart(const QByteArray& bytes, bool prefix) {
    QByteArray bom;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bom = bytes.left(3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        bom = bytes.left(2);
    QByteArray body = bytes.mid(bom.size());
    const QString encoding = EncodingOfBytes(bom, body, prefix);
    if (encoding == QLatin1String("UTF-8") && prefix) {
        // Drop a character cut short by the end of the prefix.
        qsizetype i = body.size();
        int back = 0;
        // Steps back over continuation bytes to the lead byte and cuts before it: a prefix ending
        // in E2 82, the start of a three-byte character, loses both bytes. Left in, they would
        // make the text invalid UTF-8, and DecodeBytes would fall back to ANSI for all of it.
        while (i > 0 && back < 3 && (uchar(body[i - 1]) & 0xC0) == 0x80)
            --i, ++back;
        if (i > 0 && uchar(body[i - 1]) >= 0xC0)
            body.truncate(i - 1);
    }
    return DecodeBytes(body, encoding);
}

[[noreturn]] void ThrowIoError(int err) { throw Exception(QStringLiteral("I/O error ") + QString::number(err)); }

}  // namespace

void ReadHeadLines(const QString& fileName, int n, QStringList& lines, const QString& encodingName) {
    lines.clear();
    // The list is already emptied here, and the file is not opened at all.
    if (n <= 0)
        return;
    TBlockTextReader reader;
    reader.Open(fileName);
    reader.SetEncoding(encodingName);
    reader.SetStartPosition(0);
    while (lines.size() < n && reader.HasNext()) {
        reader.ReadLine();
        QString line = reader.Line();
        qsizetype end = line.size();
        // Cuts trailing spaces, tabs and other characters below 33; leading ones stay, so
        // indentation survives.
        while (end > 0 && line.at(end - 1).unicode() < 33)
            --end;
        line.truncate(end);
        lines << line;
    }
}

// Unlike ReadHeadLines, this leaves trailing blanks on the line.
QString ReadFirstLine(const QString& fileName) {
    TBlockTextReader reader;
    reader.Open(fileName);
    reader.SetEncoding(QString());
    reader.SetStartPosition(0);
    if (!reader.HasNext())
        return QString();
    reader.ReadLine();
    return reader.Line();
}

QString ReadHeadText(const QString& fileName, int n) {
    QStringList lines;
    ReadHeadLines(fileName, n, lines, DetectEncoding(fileName));
    return JoinLinesCrLf(lines);
}

QString ReadTailBytes(const QString& fileName, qint64 maxBytes) {
    const qint64 size = QFileInfo(fileName).size();
    const qint64 n = std::min(size, maxBytes);
    const QByteArray bytes = ReadBytesAt(fileName, size - n, n);
    // The text ends at the first zero byte of the window, even if more bytes follow.
    const qsizetype nul = bytes.indexOf('\0');
    return AnsiCodePage::Decode(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

// With n of zero or less, or no more than n lines, the text comes back unchanged with its own line
// ends. Otherwise the lines are joined anew: the last 2 of "a\nb\nc" are "b\r\nc\r\n".
QString LastLines(const QString& text, int n) {
    if (n <= 0)
        return text;
    const QStringList lines = SplitTextLines(text);
    if (lines.size() <= n)
        return text;
    return JoinLinesCrLf(lines.mid(lines.size() - n));
}

// The text of the file's last window bytes (kTailBytes at most), decoded as
// its head is.
QString TailWindowText(const QString& fileName, qint64 window) {
    const QString encoding = DetectEncoding(fileName);
    const QByteArray bom = ReadBom(fileName);
    if (encoding == QLatin1String("UTF-8") && bom.isEmpty() && GuessUtf16(fileName) == encoding) {
        // Without a mark the head was read as UTF-8 where valid; do the same here,
        // skipping a character cut at the start of the tail.
        const qint64 size = QFileInfo(fileName).size();
        const qint64 n0 = std::min(size, window);
        QByteArray bytes = ReadBytesAt(fileName, size - n0, n0);
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        qint64 skip = 0;
        // A window may begin inside a character. If it starts with the bytes 82 AC of a three-byte
        // character, skip becomes 2 and decoding starts at the next whole one.
        while (skip < 3 && skip < bytes.size() && (uchar(bytes[skip]) & 0xC0) == 0x80)
            ++skip;
        return DecodeBytes(bytes, encoding, skip);
    }
    if (encoding == QLatin1String("Unicode") || encoding == QLatin1String("Unicode Big Endian")) {
        const qint64 size = QFileInfo(fileName).size();
        // Keeps the 16-bit units whole and the mark outside the window. With a size of 101 and a
        // 2-byte mark there are 99 bytes of text: n0 is at most 98, the odd last byte is left out,
        // and reading starts at 101 - 1 - 98 = 2, right after the mark.
        const qint64 n0 = std::min(size - bom.size(), window) / 2 * 2;
        const QByteArray bytes = ReadBytesAt(fileName, size - (size - bom.size()) % 2 - n0, n0);
        return DecodeBytes(bytes, encoding);
    }
    return ReadTailBytes(fileName, window);
}

QString ReadTailText(const QString& fileName, int n) {
    // A small window first: a wider one only while it holds no more than n lines.
    const qint64 size = QFileInfo(fileName).size();
    // The windows grow from 65536 to 262144 to 1048576 bytes. Exactly n lines are not enough to
    // stop, because the window may begin in the middle of its first line; with more than n, that
    // partial line is not among the last n. At the widest window, or once the window covers the
    // file, what was found is used.
    for (qint64 window = 65536;; window = std::min(kTailBytes, window * 4)) {
        const QString text = TailWindowText(fileName, window);
        if (window >= kTailBytes || window >= size || SplitTextLines(text).size() > n)
            return LastLines(text, n);
    }
}

// A file that cannot be opened gives the same empty text as an empty file.
QString LoadTextFile(const QString& fileName) {
    bool ok = false;
    const QByteArray bytes = ReadBytesAt(fileName, 0, QFileInfo(fileName).size(), &ok);
    if (!ok)
        return QString();
    return JoinLinesCrLf(SplitTextLines(DecodeFileStart(bytes, false)));
}

QString ReadHeadChars(const QString& fileName, int n) {
    if (n <= 0)
        return QString();
    // At most 4 bytes per UTF-16 unit in any of the encodings read, plus the
    // mark; read a byte a character first, more only when that falls short.
    const qint64 size = QFileInfo(fileName).size();
    // n is widened before multiplying, so a large n cannot overflow int.
    const qint64 most = std::min(size, qint64(n) * 4 + 3);
    for (qint64 want = std::min(most, qint64(n) + 3);; want = std::min(most, want * 2)) {
        bool ok = false;
        const QByteArray bytes = ReadBytesAt(fileName, 0, want, &ok);
        if (!ok)
            return QString();
        const QString text = JoinLinesCrLf(SplitTextLines(DecodeFileStart(bytes, want < size)));
        if (text.size() >= n || want >= most)
            return text.left(n);
    }
}

QString FilePreview(const QString& fileName, qint64 lineCount) {
    // Few lines in a large file mean very long lines, so here the cut goes by characters.
    // Otherwise a file of 500 lines shows its first 80 and last 20 around the ellipsis, and one of
    // up to 100 lines is shown by lines alone.
    if (lineCount < 3 && QFileInfo(fileName).size() > 100000)
        return ReadHeadChars(fileName, 100000) + kEllipsisBlock;
    if (lineCount > 100)
        return ReadHeadText(fileName, 80) + kEllipsisBlock + ReadTailText(fileName, 20);
    return ReadHeadText(fileName, 100);
}

// Opens the file to learn its size, so a missing or unreadable file raises here instead of
// counting as 0 bytes.
qint64 FileByteSize(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") + f.errorString());
    return f.size();
}

// Units change at powers of 1024: 1023 gives "1023 Bytes" and 1536 gives "1.500 KB" with a point
// as separator. The GB number is padded with spaces to at least eight characters.
QString SizeToText(qint64 size, QChar decimalSeparator) {
    QString text;
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" Bytes");
    if (size < 1048576)
        text = QString::asprintf("%3.3f", double(size) / 1024.0) + QStringLiteral(" KB");
    else if (size < 1073741824)
        text = QString::asprintf("%3.3f", double(size) / 1048576.0) + QStringLiteral(" MB");
    else
        text = QString::asprintf("%8.3f", double(size) / 1073741824.0) + QStringLiteral(" GB");
    // asprintf formats in the C locale: put in the wanted separator.
    return text.replace(QLatin1Char('.'), decimalSeparator);
}

QString SizeText(const QString& fileName) {
    return SizeToText(FileByteSize(fileName), TSystemFormatSettings::System().DecimalSeparator);
}

QString DetectEncoding(const QString& fileName) {
    const QByteArray bom = ReadBom(fileName);
    if (!bom.isEmpty())
        return BomToEncodingName(bom);
    return GuessUtf16(fileName);
}

// A blank path is returned as given, not resolved against the current folder.
QString FullPath(const QString& path) { return path.trimmed().isEmpty() ? path : QFileInfo(path).absoluteFilePath(); }

// Slash, backslash and colon count as separators on every platform. Only the last extension goes:
// "C:\a\b.tar.gz" gives "b.tar".
QString ExtractFileBaseName(const QString& path) {
    qsizetype slash = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path.at(i) == u'/' || path.at(i) == u'\\' || path.at(i) == u':') {
            slash = i;
            break;
        }
    return RemoveFileExt(path.mid(slash + 1));
}

QString RemoveFileExt(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'.')
            return path.left(i);
        // A dot before the last separator belongs to a folder, so "a.b/c" stays whole. A name that
        // begins with its only dot, such as ".profile", becomes empty.
        if (c == u'/' || c == u'\\' || c == u':')
            break;
    }
    return path;
}

QDateTime GetFileModifiedTime(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        return QDateTime();
    return info.lastModified().toLocalTime();
}

// Both fields are set together at the end, so a failure of either query returns the default stamp
// and never a half-filled one. The time counts from the epoch of the file clock, so it is meant
// for comparing stamps with each other, not for use as a calendar date.
TFileVersion FileVersionOf(const QString& fileName) {
    std::error_code ec;
    const std::filesystem::path path(QFile::encodeName(fileName).toStdString());
    TFileVersion stamp;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return stamp;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return stamp;
    stamp.Size = qint64(size);
    stamp.ModifiedNs = qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    return stamp;
}

// An empty file name writes nothing and raises nothing. The line break is added to any text, so an
// empty one still writes two bytes.
void WriteTextFile(const QString& text, const QString& fileName) {
    if (fileName.isEmpty())
        return;
    try {
        WriteFileSafely(fileName, (text + kCrLf).toUtf8());
    } catch (const EFileError& e) {
        ThrowIoError(e.Error());
    }
}

void AppendTextLine(const QString& text, const QString& fileName) {
    if (fileName.isEmpty())
        return;
    try {
        AppendToFile(fileName, (text + kCrLf).toUtf8());
    } catch (const EFileError& e) {
        ThrowIoError(e.Error());
    }
}

// An empty result means success. A missing file is created and stays, holding one CR LF; for an
// empty name nothing is tried and the result is empty too.
QString TryWriteFile(const QString& fileName) {
    try {
        if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
            OpenForWriting(fileName);
            return QString();
        }
        WriteTextFile(QString(), fileName);
        return QString();
    } catch (const EFileError& e) {
        return QStringLiteral("I/O error ") + QString::number(e.Error());
    } catch (const Exception& e) {
        return e.Message();
    }
}

QString CheckFileWritable(const QString& fileName, bool createFolder) {
    if (fileName.isEmpty())
        return QStringLiteral("No file name given.");
    try {
        // Comes before the file is opened or a folder made, so a refused link ends the test with
        // nothing created.
        CheckLinksOnTheWay(fileName);
    } catch (const EFileError& e) {
        return e.Message();
    }
    const QFileInfo info(fileName);
    if (info.exists()) {
        if (info.isDir())
            return QStringLiteral("\"") + fileName + QStringLiteral("\" is a folder.");
        QFile file(fileName);
        // Append keeps the content: WriteOnly alone would truncate the existing file that is only
        // being tested.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\": ") + file.errorString();
        return QString();
    }
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir() && createFolder && !QDir().mkpath(folder))
        return QStringLiteral("Cannot create folder \"") + folder + QStringLiteral("\".");
    return CheckFolderWritable(folder);
}

QString CheckFolderWritable(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("Folder \"") + folder + QStringLiteral("\" does not exist.");
    if (!info.isDir())
        return QStringLiteral("\"") + folder + QStringLiteral("\" is not a folder.");
    // A probe file that is removed at once shows that the folder takes new
    // files; it is made only where the links to the folder may be followed.
    try {
        CheckLinksOnTheWay(QDir(folder).filePath(QStringLiteral(".quorlane-probe")));
    } catch (const EFileError& e) {
        return QStringLiteral("Cannot create a file in folder \"") + folder + QStringLiteral("\": ") +
               RefusedLinkText(e.FileName());
    }
    QTemporaryFile probe(folder + QStringLiteral("/.quorlane-probe-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("Cannot create a file in folder \"") + folder + QStringLiteral("\": ") +
               probe.errorString();
    return QString();
}

void ForceFolders(const QString& path) {
    if (!path.isEmpty())
        QDir().mkpath(path);
}

QString FilePathKey(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A file that does not exist has no canonical path, so its folder is resolved instead: with /l
    // a link to /data, "/l/new.txt" gives "/data/new.txt". If the folder is missing too, the path
    // is only tidied as text.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}

bool SameFilePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (FilePathKey(a) == FilePathKey(b))
        return true;
    // Equal keys settle most cases, even for files not yet created. This second test finds one
    // file under two real paths, such as hard links; an error, for instance a missing file, counts
    // as not the same.
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(b).toStdString()), ec);
    return !ec && same;
}
