/*
 * Holds the folder settings of a destination that writes one file per item, and turns item names
 * into paths inside that folder. The key table fills DestFolder on load; ItemOutputFile then
 * cleans the name, adds the extension and raises instead of returning a path it cannot vouch for.
 */
#include "framework/model/UDestFolderOptions.h"

#include <QDir>
#include <QFileInfo>

#include "framework/core/USystemUtil.h"
#include "framework/model/USessionValues.h"

TDestFolderOptions::TDestFolderOptions() : DestFolder(DefaultFolder()) {}

QString TDestFolderOptions::DefaultFolder() { return DocumentsFolder() + QStringLiteral("/export_tables"); }

namespace {
// An empty DestFolder takes the source's DataFolder; Encoding falls back to UseUnicode.
}  // namespace

const TOptionKeys<TDestFolderOptions>& TDestFolderOptions::KeyTable() {
    using T = TDestFolderOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("DestFolder"), &T::DestFolder)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.DestFolder = r.ReadString(s, QStringLiteral("DestFolder"));
                // Set on each load, so a reused object does not keep an old answer. When both keys
                // read as empty, the constructor's default is gone too and ItemOutputFile raises.
                o.FolderFromDataFolder = o.DestFolder.isEmpty();
                if (o.FolderFromDataFolder)
                    o.DestFolder = r.ReadString(s, QStringLiteral("DataFolder"));
            }),
        TextKey(QStringLiteral("Encoding"), &T::Encoding)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) { o.Encoding = ReadDestEncoding(r, s); })
            .Replacing({QStringLiteral("UseUnicode")}),
    };
    return keys;
}

QString SafeFileNameComponent(const QString& name) {
    QString s = name;
    for (QChar& c : s)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    // An empty name becomes "_", "." becomes "__" and ".." becomes "___", so none can stand for a
    // folder.
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        s.replace(QLatin1Char('.'), QLatin1Char('_')).prepend(QLatin1Char('_'));
    return s;
}

QString ItemOutputFile(const QString& folder, const QString& itemFileName, const QString& ext) {
    if (folder.trimmed().isEmpty())
        throw Exception(QStringLiteral("No output folder is set for the destination files."));
    const QFileInfo dir(folder);
    if (!dir.isDir())
        throw Exception(QStringLiteral("The output folder \"") + folder + QStringLiteral("\" does not exist."));
    QString name = SafeFileNameComponent(itemFileName);
    if (!ext.isEmpty())
        name += QLatin1Char('.') + ext;
    const QString path = QDir(folder).filePath(name);
    // Canonical paths are compared so that a folder reached through a link or written with ".."
    // still matches itself. They are empty for a missing folder, hence the existence check above.
    if (QFileInfo(path).absoluteDir().canonicalPath() != dir.canonicalFilePath())
        throw Exception(QStringLiteral("The output file \"") + name + QStringLiteral("\" is not inside the folder \"") +
                        folder + QStringLiteral("\"."));
    return path;
}
