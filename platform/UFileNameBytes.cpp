#include "platform/UFileNameBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "common/src/base/UException.h"

namespace {

// A stray byte b is kept as 0xDC00 + b. Bytes below 0x80 are valid by themselves, so only 0x80 to
// 0xFF occur, which gives this range.
constexpr char16_t kStrayFirst = 0xDC80;
constexpr char16_t kStrayLast = 0xDCFF;

bool IsStray(char16_t u) { return u >= kStrayFirst && u <= kStrayLast; }

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at p (at most n bytes) and its code
// point; 0 when no valid sequence starts there (overlong forms, encoded
// surrogates and values above U+10FFFF are not valid).
int ValidSequence(const unsigned char* p, qsizetype n, char32_t& code) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        code = b;
        return 1;
    }
    int length;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length; a smaller result is an overlong
        // form. C0 AF gives 0x2F, below 0x80, and is refused.
        length = 2, code = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, code = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the name
    // is not read past it.
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(p[i]))
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Refusing encoded surrogates keeps Decode reversible. ED B2 80 would give U+DC80, which
    // Encode turns into the single byte 80; refused, its three bytes are kept one by one.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The links of OpenablePath, in a temporary folder removed when the process ends.
struct TLinks {
    // Not recursive: code that runs under it, such as MakeLink, must not call OpenablePath,
    // OriginalPath or WithOriginalPaths.
    std::mutex Lock;
    std::unique_ptr<QTemporaryDir> Dir;
    // Keyed by the path as the caller wrote it, so two spellings of one file get two links.
    QHash<QString, QString> LinkOf;      // original path -> link
    QHash<QString, QString> OriginalOf;  // link -> original path
};

TLinks& Links() {
    static TLinks links;
    return links;
}

[[noreturn]] void RaiseNoLink(const QString& path, const QString& reason) {
    throw Exception(QStringLiteral("Cannot open \"") + FileNameBytes::Shown(path) +
                    QStringLiteral("\": its name is not valid UTF-8 and no stand-in link could be made: ") + reason);
}

// Makes the link of one path; the caller holds the lock.
QString MakeLink(TLinks& links, const QString& path) {
    if (!links.Dir) {
        links.Dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorlane-names-XXXXXX"));
        // The reason is copied before the object goes. Dir is emptied so that a later call tries
        // again and does not take a folder that was never made for a good one.
        if (!links.Dir->isValid()) {
            const QString reason = links.Dir->errorString();
            links.Dir.reset();
            RaiseNoLink(path, reason);
        }
    }
    // Each link gets a numbered folder of its own, since different originals can end up with the
    // same file name once their stray bytes are replaced.
    const QString folder = links.Dir->path() + QLatin1Char('/') + QString::number(links.LinkOf.size() + 1);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        RaiseNoLink(path, ErrnoText(errno));
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (QChar& c : name)
        if (IsStray(c.unicode()))
            c = QLatin1Char('_');
    const QString link = folder + QLatin1Char('/') + name;
    // A relative target would be looked up from the link's own folder, so it has to be absolute.
    const QString target = FileNameBytes::AbsolutePath(path);
    if (::symlink(FileNameBytes::Encode(target).constData(), QFile::encodeName(link).constData()) != 0)
        RaiseNoLink(path, ErrnoText(errno));
    // Recorded only once the link exists, and in both tables together, so that each path found in
    // one leads back through the other.
    links.LinkOf.insert(path, link);
    links.OriginalOf.insert(link, path);
    return link;
}

// Looks at one entry of an open folder: what it is, and through a link what it leads to.
FileNameBytes::TEntry LookAt(int folder, const dirent& e) {
    FileNameBytes::TEntry entry;
    entry.Name = FileNameBytes::Decode(QByteArray(e.d_name));
    struct stat own {};
    // The entry itself is looked at first, without following a link. Going by the folder's
    // descriptor and the raw d_name avoids building a path or converting the name.
    if (::fstatat(folder, e.d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.Error = errno;
        // The listing's type is all that is left to go by; a file system that does not report
        // types leaves this false.
        entry.IsFolder = e.d_type == DT_DIR;
        return entry;
    }
    entry.IsFolder = S_ISDIR(own.st_mode);
    entry.IsLink = S_ISLNK(own.st_mode);
    struct stat st {};
    // Now through the link. For a link that leads nowhere this fails with IsLink already set,
    // while Size and Id stay zero.
    if (::fstatat(folder, e.d_name, &st, 0) != 0) {
        entry.Error = errno;
        return entry;
    }
    entry.IsFile = S_ISREG(st.st_mode);
    // The target is a folder but the entry is not one itself, so it can only be a link. A caller
    // walking a tree can use this to avoid going round in circles.
    entry.IsFolderLink = S_ISDIR(st.st_mode) && !entry.IsFolder;
    entry.Size = qint64(st.st_size);
    entry.Id = {quint64(st.st_dev), quint64(st.st_ino)};
    return entry;
}
}  // namespace

namespace FileNameBytes {

QString Decode(const QByteArray& name) {
    QString out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int length = ValidSequence(p + i, n - i, code);
        if (length == 0) {
            // Only one byte is given up, and the next is tried afresh. In the bytes E9 41, E9 asks
            // for three bytes and fails, giving U+DCE9, and 41 is still read as "A".
            out.append(QChar(char16_t(0xDC00 + p[i])));
            ++i;
            continue;
        }
        if (code < 0x10000) {
            out.append(QChar(char16_t(code)));
        } else {
            // QString holds UTF-16, so code points from 0x10000 take two units: U+1F600 becomes
            // D83D DE00.
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        }
        i += length;
    }
    return out;
}

QByteArray Encode(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (IsStray(u)) {
            out.append(char(u - 0xDC00));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, name.at(i + 1).unicode()));
            // Skips the low half. It can lie in the same range as the stray bytes and would be
            // written as one if the loop came to it by itself.
            ++i;
        } else if (QChar::isSurrogate(u)) {
            // Half a pair that stands for no byte has no UTF-8 form, so the replacement character
            // is written. Decode never produces such text.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool HasStrayBytes(const QString& name) {
    for (const QChar c : name)
        if (IsStray(c.unicode()))
            return true;
    return false;
}

QString Shown(const QString& name) {
    if (!HasStrayBytes(name))
        return name;
    QString out;
    for (const QChar c : name) {
        if (IsStray(c.unicode()))
            out += QStringLiteral("\\x") + QString::number(c.unicode() - 0xDC00, 16).rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}

QStringList Shown(const QStringList& names) {
    QStringList out;
    out.reserve(names.size());
    for (const QString& name : names)
        out.append(Shown(name));
    return out;
}

bool IdOf(const QString& path, TFileId& id) {
    int error = 0;
    return IdOf(path, id, error);
}

bool IdOf(const QString& path, TFileId& id, int& error) {
    struct stat st {};
    // An empty path gets the same error number as one that names nothing, without a system call.
    if (path.isEmpty()) {
        error = ENOENT;
        return false;
    }
    if (::stat(Encode(path).constData(), &st) != 0) {
        error = errno;
        return false;
    }
    id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

bool ListFolder(const QString& folder, std::vector<TEntry>& entries, QString& error, int* errorNumber) {
    // Takes the number as an argument because errno may change in the calls made while the text is
    // built.
    const auto fail = [&](int number) {
        error = ErrnoText(number);
        if (errorNumber)
            *errorNumber = number;
        return false;
    };
    DIR* dir = ::opendir(Encode(folder).constData());
    if (!dir)
        return fail(errno);
    // The descriptor belongs to dir and is closed by closedir, so it must not be closed
    // separately.
    const int fd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared each round because LookAt's calls may have set it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            // A listing that broke off is no listing.
            const int number = errno;
            ::closedir(dir);
            // The number was saved before closedir, which may change errno. On failure, the
            // entries read so far stay in the caller's list.
            return number == 0 ? true : fail(number);
        }
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            entries.push_back(LookAt(fd, *e));
    }
}

QString LinkText(const QString& path) {
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(Encode(path).constData(), buffer.data(), size_t(buffer.size()));
    // readlink writes no closing zero, so the text is cut to the count it returned. A failure
    // gives -1 and ends as an empty string.
    return n <= 0 ? QString() : Decode(buffer.left(n));
}

QString OpenablePath(const QString& path) {
    if (!HasStrayBytes(path))
        return path;
    TLinks& links = Links();
    // Held from the lookup until the new link is recorded, so two threads asking for one path do
    // not both make a link. An exception from MakeLink releases it.
    std::lock_guard<std::mutex> guard(links.Lock);
    const auto it = links.LinkOf.constFind(path);
    return it != links.LinkOf.constEnd() ? *it : MakeLink(links, path);
}

QString OpenableFilePath(const QString& path) {
    if (!HasStrayBytes(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A bare name, or a file directly under the root, has no folder name to link.
    if (slash <= 0)
        return OpenablePath(path);
    // The inner call has released the lock before the outer one takes it. If only the folder
    // needed a link, the joined path goes through the outer call as it is.
    return OpenablePath(OpenablePath(path.left(slash)) + path.mid(slash));
}

QString AbsolutePath(const QString& path) {
    if (path.startsWith(QLatin1Char('/')))
        return path;
    std::vector<char> buffer(4096);
    // ERANGE means the buffer is too small, so it doubles from 4096 bytes up to 2 MiB. Any other
    // error, or a failure at that size, falls back on Qt's idea of the current folder.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return QDir::currentPath() + QLatin1Char('/') + path;
        buffer.resize(buffer.size() * 2);
    }
    const QString folder = Decode(QByteArray(buffer.data()));
    if (path.isEmpty())
        return folder;
    // The root folder already ends in a slash, and a second one is not added. Parts such as ".."
    // are left in the path.
    return folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
}

QString OpenableFolderOf(const QString& path) {
    const QString original = OriginalPath(path);
    const qsizetype slash = original.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    // For a file directly under the root, the part before the slash is empty and would not name
    // the root.
    return OpenablePath(slash == 0 ? QStringLiteral("/") : original.left(slash));
}

QStringList ProcessArguments() {
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    // Each argument ends in a zero byte, so the last one is dropped before splitting. An empty
    // last argument survives: "prog\0\0" becomes "prog\0" and splits into "prog" and "".
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments << Decode(argument);
    return arguments;
}

QString OriginalPath(const QString& path) {
    TLinks& links = Links();
    std::lock_guard<std::mutex> guard(links.Lock);
    return links.OriginalOf.value(path, path);
}

QString WithOriginalPaths(const QString& text) {
    TLinks& links = Links();
    std::lock_guard<std::mutex> guard(links.Lock);
    // Dir is null until the first link is made. Text that does not mention the folder holds no
    // link, which spares the pass over the table.
    if (!links.Dir || !text.contains(links.Dir->path()))
        return text;
    QString out = text;
    for (auto it = links.OriginalOf.constBegin(); it != links.OriginalOf.constEnd(); ++it)
        out.replace(it.key(), it.value());
    return out;
}

}  // namespace FileNameBytes
