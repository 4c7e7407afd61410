#include "framework/model/UDestFolderOptions.h"

#include <QDir>
#include <QFileInfo>

#include "framework/core/USystemUtil.h"
#include "framework/model/USessionValues.h"

TDestFolderOptions::TDestFolderOptions() : DestFolder(DefaultFolder()) {}

QString TDestFolderOptions::DefaultFolder() { return DocumentsFolder() + QStringLiteral("/export_tables"); }

void TDestFolderOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter w(fileName);
    w.WriteString(section, QStringLiteral("DestFolder"), DestFolder);
    w.WriteString(section, QStringLiteral("Encoding"), Encoding);
}

void TDestFolderOptions::LoadFromFile(const QString& fileName, const QString& section) {
    const TSessionReader r(fileName);
    DestFolder = r.ReadString(section, QStringLiteral("DestFolder"));
    FolderFromDataFolder = DestFolder.isEmpty();
    if (FolderFromDataFolder)
        DestFolder = r.ReadString(section, QStringLiteral("DataFolder"));
    Encoding = ReadDestEncoding(r, section);
}

bool TDestFolderOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TDestFolderOptions>(other);
    return DestFolder == o.DestFolder && Encoding == o.Encoding;
}

QString SafeFileNameComponent(const QString& name) {
    QString s = name;
    for (QChar& c : s)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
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
    if (QFileInfo(path).absoluteDir().canonicalPath() != dir.canonicalFilePath())
        throw Exception(QStringLiteral("The output file \"") + name + QStringLiteral("\" is not inside the folder \"") +
                        folder + QStringLiteral("\"."));
    return path;
}

