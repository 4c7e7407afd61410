/*
 * Matches file names against masks and walks a folder tree for the files that the filter takes.
 * ScanFolder lists and sorts one folder, passes its entries to TakeEntry and then descends.
 * Whatever is kept goes through Take, which holds Files, FSizes and Count in step and picks the
 * first file. An unreadable entry joins Files with its reason in FUnreadable, while the top
 * folder's reason goes to FolderError. Scans add up, so Clear precedes a fresh one; identities
 * given to SetSkipped outlast it.
 */
#include "framework/model/UFolderScanner.h"

#include <algorithm>
#include <cerrno>

#include "platform/USafeFile.h"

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
            // Lets the last star swallow one more character and retries from there. For "abcb" and
            // "*b" the first b matches but leaves "cb" over, so the star grows to "abc" and the
            // final b ends the match.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" takes "a".
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

bool NameLess(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Names equal but for case need the exact comparison, or their order could differ between
    // runs: "A.csv" comes before "a.csv".
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

bool MatchesFileMask(const QString& name, const QString& mask) {
    if (Glob(name, mask))
        return true;
    if (name.contains(QLatin1Char('.')))
        return false;
    // README fails "*.*" for want of a dot; with the ".*" cut off, the mask "*" takes it.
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
    // Trimming allows spaces around the ";" of a list, as in "*.txt; *.dat". A blank mask takes
    // nothing, so an empty filter finds no files.
    if (m.isEmpty() || !MatchesFileMask(name, m))
        return false;
    if (name.startsWith(QLatin1Char('.')) && !m.startsWith(QLatin1Char('.')))
        return false;
    const QString ext = MaskExtension(m);
    // The glob alone is not enough: "a*" matches a1.csv, but its empty extension differs from
    // ".csv", so the file is passed over.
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
    FSizes.clear();
    FUnreadable.clear();
    Skipped.clear();
    SkippedLinks.clear();
    FolderError.clear();
}

void TFolderScanner::Scan() {
    if (Folder.trimmed().isEmpty())
        return;
    std::vector<FileNameBytes::TFileId> visited;
    ScanFolder(Folder, visited, true);
}

void TFolderScanner::Take(const QString& path, qint64 size) {
    ++Count;
    Files.append(path);
    FSizes.push_back(size);
    // An empty or unreadable file still counts as an item but is passed over as first file;
    // AcceptEmptyFirstFile lifts the size condition only.
    if (FirstFile.isEmpty() && (AcceptEmptyFirstFile || size > 0) && !FUnreadable.contains(path))
        FirstFile = path;
}

void TFolderScanner::TakeUnreadable(const QString& path, const QString& text) {
    // The reason must be stored before Take, which looks it up to keep this path from becoming the
    // first file.
    FUnreadable.insert(path, text);
    Take(path, 0);
}

void TFolderScanner::FolderFailed(const QString& folder, int error, bool top) {
    // The folder scanned says why itself; one that does not exist has no files.
    if (top) {
        if (error != ENOENT && error != ENOTDIR)
            FolderError = SystemErrorText(error);
        return;
    }
    // Without its "/" the folder stands in Files like a file path. It is listed whatever the
    // filter says, since its contents are unknown.
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    TakeUnreadable(path, QStringLiteral("Cannot read the folder \"") + FileNameBytes::Shown(path) +
                             QStringLiteral("\": ") + SystemErrorText(error) + QLatin1Char('.'));
}

void TFolderScanner::ScanFolder(const QString& folder, std::vector<FileNameBytes::TFileId>& visited, bool top) {
    FileNameBytes::TFileId id;
    int error = 0;
    if (!FileNameBytes::IdOf(folder, id, error))
        return FolderFailed(folder, error, top);
    // Compares identities and not paths, so a folder reached a second time by another path is not
    // listed twice and a loop in the tree ends.
    if (std::find(visited.begin(), visited.end(), id) != visited.end())
        return;
    visited.push_back(id);
    if (IsSkipped(id)) {
        Skipped.append(folder);
        return;
    }
    std::vector<FileNameBytes::TEntry> entries;
    QString reason;
    if (!FileNameBytes::ListFolder(folder, entries, reason, &error))
        return FolderFailed(folder, error, top);
    std::sort(entries.begin(), entries.end(),
              [](const FileNameBytes::TEntry& a, const FileNameBytes::TEntry& b) { return NameLess(a.Name, b.Name); });

    // A separate loop before the descent puts a folder's own files ahead of those of its
    // subfolders.
    for (const FileNameBytes::TEntry& e : entries)
        TakeEntry(folder, e);

    if (!Recursive)
        return;
    // Hidden folders and links to folders are not followed.
    for (const FileNameBytes::TEntry& e : entries) {
        // The added "/" is required: paths are made by plain joining of folder and name.
        if (e.IsFolder && !e.Name.startsWith(QLatin1Char('.')))
            ScanFolder(folder + e.Name + QLatin1Char('/'), visited, false);
        else if (e.IsFolderLink)
            SkippedLinks.append(folder + e.Name);
    }
}

// Sockets and devices are no files; a folder that can not be looked at is
// the recursive scan's to report.
void TFolderScanner::TakeEntry(const QString& folder, const FileNameBytes::TEntry& e) {
    // The filter comes before the error check, so an unreadable file that the filter does not take
    // is not reported.
    if (e.Name.contains(QLatin1String("DS_Store")) || !FileMasksTake(e.Name, Filter))
        return;
    const QString path = folder + e.Name;
    if (e.Error != 0 && !e.IsFolder) {
        const QString shown = QLatin1Char('"') + FileNameBytes::Shown(path) + QLatin1Char('"');
        const QString target = e.IsLink ? FileNameBytes::LinkText(path) : QString();
        TakeUnreadable(path,
                       (target.isEmpty() ? QStringLiteral("Cannot read the file ") + shown
                                         : QStringLiteral("Cannot read ") + shown + QStringLiteral(", a link to \"") +
                                               FileNameBytes::Shown(target) + QLatin1Char('"')) +
                           QStringLiteral(": ") + SystemErrorText(e.Error) + QLatin1Char('.'));
    } else if (!e.IsFile) {
        return;
    } else if (IsSkipped(e.Id)) {
        Skipped.append(path);
    } else {
        Take(path, e.Size);
    }
}

bool TFolderScanner::IsSkipped(const FileNameBytes::TFileId& id) const {
    return std::find(FSkipped.begin(), FSkipped.end(), id) != FSkipped.end();
}

void TFolderScanner::Remove(const std::function<bool(const QString&)>& leaveOut) {
    // Works from copies because Take refills the lists. It also sets Count and FirstFile anew, so
    // when the first file is left out the next suitable one takes its place.
    const QStringList files = Files;
    const std::vector<qint64> sizes = FSizes;
    Count = 0;
    FirstFile.clear();
    Files.clear();
    FSizes.clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (leaveOut(files[i])) {
            Skipped.append(files[i]);
            FUnreadable.remove(files[i]);
        } else {
            Take(files[i], sizes[size_t(i)]);
        }
    }
}
