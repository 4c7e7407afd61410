#include "framework/model/UFolderScanner.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

bool SameChar(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

// Glob match of "*" and "?" without regard to case; iterative with one
// back-tracking point, so no pattern can make it slow.
bool Glob(const QString& name, const QString& mask) {
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() &&
            (mask[m] == QLatin1Char('?') || (mask[m] != QLatin1Char('*') && SameChar(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

void SortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

}  // namespace

bool MatchesFileMask(const QString& name, const QString& mask) {
    if (Glob(name, mask))
        return true;
    if (name.contains(QLatin1Char('.')))
        return false;
    if (mask.endsWith(QLatin1String(".*")))
        return Glob(name, mask.left(mask.size() - 2));
    if (mask.endsWith(QLatin1Char('.')))
        return Glob(name, mask.left(mask.size() - 1));
    return false;
}

QString MaskExtension(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot);
}

bool FileMaskTakes(const QString& name, const QString& mask) {
    const QString m = mask.trimmed();
    if (m.isEmpty() || !MatchesFileMask(name, m))
        return false;
    const QString ext = MaskExtension(m);
    return ext == QLatin1String(".*") || ext.compare(MaskExtension(name), Qt::CaseInsensitive) == 0;
}

bool FileMasksTake(const QString& name, const QString& masks) {
    const QStringList list = masks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(list.begin(), list.end(), [&](const QString& m) { return FileMaskTakes(name, m); });
}

void TFolderScanner::Clear() {
    Count = 0;
    FirstFile.clear();
    Files.clear();
}

void TFolderScanner::Scan() {
    if (Folder.trimmed().isEmpty())
        return;
    QStringList visited;
    ScanFolder(Folder, visited);
}

void TFolderScanner::ScanFolder(const QString& folder, QStringList& visited) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.append(canonical);
    const QDir dir(folder);

    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    SortNames(names);
    for (const QString& name : names) {
        if (name.contains(QLatin1String("DS_Store")) || !FileMasksTake(name, Filter))
            continue;
        const QString path = folder + name;
        const QFileInfo info(path);
        if (!info.isFile())
            continue;  // sockets, devices, links that lead nowhere
        ++Count;
        Files.append(path);
        if (FirstFile.isEmpty() && (AcceptEmptyFirstFile || info.size() > 0))
            FirstFile = path;
    }

    if (!Recursive)
        return;
    QStringList dirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    SortNames(dirs);
    for (const QString& name : dirs) {
        const QFileInfo info(folder + name);
        if (info.isSymLink() || !info.isDir())
            continue;
        ScanFolder(folder + name + QLatin1Char('/'), visited);
    }
}
