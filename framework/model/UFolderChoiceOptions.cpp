/*
 * Turns a data folder, a filter and a recursion flag into the items of a run. A scan fills
 * FScanner, and FItemNames is derived from its files one for one, so an index means the same file
 * in both lists. Loading a session scans unless side effects are suspended. LeaveOutRunFiles scans
 * again without the run's own files, ConfigSourceOptions points a reader's options at one file by
 * index, and MoveConvertedFiles moves finished files away. A change of folder, filter or recursion
 * takes effect only through Rescan followed by RebuildItemNames.
 */
#include "framework/model/UFolderChoiceOptions.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URunLog.h"
#include "framework/engine/UFileReader.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/model/UFileMover.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/model/UFolderContainOptions.h"
#include "framework/model/USessionValues.h"
#include "platform/UFileLock.h"
#include "platform/USafeFile.h"

namespace {

// A warning in the debug log and in the run log of the command line.
void Warn(const QString& message) { LogToRun(llWarn, message); }

void Inform(const QString& message) {
    TLog::Global()->Debug(message);
    TLog::GetLogger(QStringLiteral("cmdline"))->Info(message);
}

// Strips both kinds of slash, however many lead: "/\a.csv" gives "a.csv", and a text of slashes
// alone gives an empty one.
QString WithoutLeadingSlashes(QString s) {
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char('/') || s[i] == QLatin1Char('\\')))
        ++i;
    return s.mid(i);
}

// An empty Filter comes from the legacy Ext ("all" or none: every file). The
// move settings are not compared.
}  // namespace

const TOptionKeys<TFolderChoiceOptions>& TFolderChoiceOptions::KeyTable() {
    using T = TFolderChoiceOptions;
    static const TOptionKeys<T> keys = {
        TextKey(QStringLiteral("DataFolder"), &T::DataFolder),
        BoolKey(QStringLiteral("Recursive"), &T::Recursive, false),
        TextKey(QStringLiteral("Filter"), &T::Filter)
            .ReadBy([](T& o, const TSessionReader& r, const QString& s) {
                o.Filter = r.ReadString(s, QStringLiteral("Filter"));
                // Ext is read only while Filter is empty: an Ext of "csv" then gives "*.csv", but
                // a stored Filter wins over it.
                if (o.Filter.isEmpty()) {
                    const QString ext = r.ReadString(s, QStringLiteral("Ext"));
                    o.Filter = !ext.isEmpty() && ext != QLatin1String("all") ? QStringLiteral("*.") + ext
                                                                             : QStringLiteral("*.*");
                }
            })
            .Replacing({QStringLiteral("Ext")}),
        BoolKey(QStringLiteral("MoveFiles"), &T::MoveFiles, false).NotCompared(),
        TextKey(QStringLiteral("MoveToFolder"), &T::MoveToFolder).NotCompared(),
    };
    return keys;
}

void TFolderChoiceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TKeyedOptions::LoadFromFile(fileName, section);
    // The keys must be read first, as the scan works from them. While a side-effect-free load is
    // active the disk is not scanned and the item list stays as it was; AfterLoad fills it later.
    if (!TSideEffectFreeLoad::Active())
        AfterLoad();
}

void TFolderChoiceOptions::AfterLoad() {
    Rescan();
    RebuildItemNames();
}

// Building and stripping paths both go through this prefix, so "/data" and "/data/" behave alike.
// A blank folder must give an empty prefix and not "/", which would scan the root.
QString TFolderChoiceOptions::FolderPrefix() const {
    if (DataFolder.trimmed().isEmpty())
        return QString();
    return DataFolder.endsWith(QLatin1Char('/')) ? DataFolder : DataFolder + QLatin1Char('/');
}

// Clear comes first because Scan adds to what is there. The identities set by SetSkipped survive
// it, so a later rescan still passes over them. Item names are out of step with the files until
// RebuildItemNames runs.
void TFolderChoiceOptions::Rescan() {
    FScanner.Clear();
    FScanner.SetFolder(FolderPrefix());  // empty for no folder: nothing is scanned
    FScanner.SetFilter(Filter);
    FScanner.SetRecursive(Recursive);
    FScanner.Scan();
}

void TFolderChoiceOptions::RebuildItemNames() {
    FItemNames.clear();
    for (const QString& f : FScanner.Files)
        FItemNames.append(FileToItemName(f));
}

// With the folder "/data", "/data/sub/x.csv" becomes "sub/x.csv". A path outside the folder comes
// back whole, so it still identifies its file.
QString TFolderChoiceOptions::FileToItemName(const QString& path) const {
    const QString prefix = FolderPrefix();
    if (!prefix.isEmpty() && path.startsWith(prefix))
        return WithoutLeadingSlashes(path.mid(prefix.size()));
    return path;
}

QString TFolderChoiceOptions::ItemNameToFile(const QString& itemName) const {
    const QString prefix = FolderPrefix();
    // A full path under the folder is accepted as an item name too and is not prefixed twice.
    // Otherwise "sub/x.csv" becomes "/data/sub/x.csv".
    if (prefix.isEmpty() || itemName.startsWith(prefix))
        return itemName;
    return prefix + WithoutLeadingSlashes(itemName);
}

void TFolderChoiceOptions::ConfigSourceOptions(TSourceOptions& sourceOptions, int index) {
    auto* options = CheckedCast<TFileSourceOptions>(&sourceOptions, QStringLiteral("TSourceOptions"));
    // With 3 files the valid indexes are 0 to 2. An index taken before a rescan may be out of
    // range or mean another file.
    if (index < 0 || index >= FScanner.Files.size())
        throw Exception(QStringLiteral("No file of index ") + QString::number(index) + QStringLiteral(" in folder ") +
                        DataFolder + QStringLiteral(" (") + QString::number(FScanner.Files.size()) +
                        QStringLiteral(" files)"));
    options->WithFileNameColumn = FileNameAsColumn;
    options->FileNameWithoutExt = WithoutExt;
    // The scan keeps unreadable entries among its files, so the failure surfaces here, for this
    // one item, before the source is set.
    if (const QString why = FScanner.UnreadableText(FScanner.Files[index]); !why.isEmpty())
        throw Exception(why);
    options->SetDataSource(FileNameBytes::OpenablePath(FScanner.Files[index]));
}

QString TFolderChoiceOptions::GetFirstFile() const {
    try {
        // OpenablePath can raise. The scanned name is returned then, so that asking for the first
        // file does not fail by itself; ConfigSourceOptions lets the same exception through.
        return FileNameBytes::OpenablePath(FScanner.FirstFile);
    } catch (const Exception&) {
        return FScanner.FirstFile;  // opening it then names it
    }
}

// Works in two passes: the scan drops the given identities, then a test by name drops bad-row
// files and helper files from what is left. The second pass needs the finished scan, since each
// remaining source can have a bad-row file of its own.
void TFolderChoiceOptions::LeaveOutRunFiles(const std::vector<FileNameBytes::TFileId>& ids,
                                            const QStringList& written) {
    FScanner.SetSkipped(ids);
    Rescan();
    // A source's bad-row file (and its backup) is written beside it by the run.
    QHash<QString, QString> folderKeys;  // folder -> FilePathKey of it
    // Caches the key of each folder, so FilePathKey runs once per folder here and not once for
    // every file in it.
    const auto folderKey = [&folderKeys](const QString& path) {
        const QString folder = QFileInfo(path).path();
        auto key = folderKeys.constFind(folder);
        if (key == folderKeys.constEnd())
            key = folderKeys.insert(folder, FilePathKey(folder));
        return *key;
    };
    QSet<QString> writtenKeys;  // folder key, "/" and name of each file written
    for (const QString& f : written) {
        const QString key = FilePathKey(f);  // where a link leads, which its helpers lie beside
        if (!key.isEmpty())
            writtenKeys << folderKey(key) + QLatin1Char('/') + QFileInfo(key).fileName();
    }
    QSet<QString> badFiles;
    for (const QString& f : FScanner.Files) {
        const QString bad = TFileReader::BadFileNameOf(FileNameBytes::Shown(f));
        // The bad-row file and its backup are matched by full path. The entry in writtenKeys makes
        // the helpers beside the bad-row file match as well.
        badFiles << bad << bad + QStringLiteral(".bak");
        writtenKeys << folderKey(f) + QLatin1Char('/') + QFileInfo(bad).fileName();
    }
    QSet<QString> made;
    FScanner.Remove([&](const QString& f) {
        // Returns before made is filled, so the log below calls these files ones that the run
        // writes and not leftovers.
        if (badFiles.contains(f))
            return true;
        const QString name = QFileInfo(f).fileName();
        const QStringList targets = TargetsOfHelperFile(name);
        // A helper counts when a file it may belong to is written in the same folder; the same
        // name written elsewhere does not match. Program temporaries go without that test. A name
        // ending in ".lock" is not enough by itself: IsLockFile must confirm it, so a source that
        // merely has that ending stays.
        const bool isMade =
            std::any_of(targets.begin(), targets.end(),
                        [&](const QString& t) { return writtenKeys.contains(folderKey(f) + QLatin1Char('/') + t); }) ||
            IsProgramTemporary(name) || (name.endsWith(QStringLiteral(".lock")) && TFileLock::IsLockFile(f));
        if (isMade)
            made << f;
        return isMade;
    });
    // Remove has shifted the indexes, so the names must be rebuilt before an item is looked up.
    // Skipped now holds what both passes left out, which is why logging waits until here.
    RebuildItemNames();
    for (const QString& f : FScanner.Skipped)
        Inform(QStringLiteral("Not read as a source: ") + f +
               (made.contains(f) ? QStringLiteral(", a lock, temporary or backup file that a run leaves beside a "
                                                  "file it writes.")
                                 : QStringLiteral(", a file this run writes.")));
    for (const QString& link : FScanner.SkippedLinks)
        Inform(QStringLiteral("Not followed: ") + FileNameBytes::Shown(link) +
               QStringLiteral(", a link to a folder; name its folder in DataFolder to convert its files."));
}

int TFolderChoiceOptions::IndexOfItem(const QString& itemName) const {
    const QString file = ItemNameToFile(itemName);
    // Compares the paths as scanned, so where both "A.csv" and "a.csv" exist, each name finds its
    // own file.
    if (const qsizetype exact = FScanner.Files.indexOf(file); exact >= 0)
        return int(exact);
    // A session names a file that is not UTF-8 as it is shown ("\xe9t\xe9.csv"),
    // by its item name or its path.
    const QStringList names = FileNameBytes::Shown(FItemNames);
    const QStringList files = FileNameBytes::Shown(FScanner.Files);
    // The case-sensitive pass covers all files before the other begins; otherwise an earlier file
    // that differs only in case would win over the right one.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (qsizetype i = 0; i < files.size(); ++i)
            if (names.value(i).compare(itemName, cs) == 0 || files[i].compare(itemName, cs) == 0 ||
                FScanner.Files[i].compare(file, cs) == 0)
                return int(i);
    return -1;
}

QString TFolderChoiceOptions::ItemDisplayName(const QString& itemName) const {
    // A file whose name is not UTF-8 goes by its own name, also when the item
    // names it as shown (a leading "\x" is no folder separator then).
    const int i = IndexOfItem(itemName);
    const QString name = i >= 0 && FileNameBytes::HasStrayBytes(FItemNames.value(i)) ? FItemNames[i] : itemName;
    const QString prefix = FolderPrefix();
    // A full path is cut to its relative part as well, so "/data/sub/x.csv" and "sub/x.csv" both
    // show as "sub/x".
    const QString rel = !prefix.isEmpty() && name.startsWith(prefix) ? name.mid(prefix.size()) : name;
    return FileNameBytes::Shown(RemoveFileExt(WithoutLeadingSlashes(rel)));
}

// Answers with the first rule broken and raises nothing. While moving is off the folder settings
// are not looked at, so stale ones do no harm.
QString TFolderChoiceOptions::CheckMoveSettings() const {
    if (!MoveFiles)
        return QString();
    if (MoveToFolder.trimmed().isEmpty())
        return QStringLiteral("Please select Move To Folder.");
    if (!QFileInfo(MoveToFolder).isDir())
        return QStringLiteral("The Move To Folder \"") + MoveToFolder + QStringLiteral("\" not exists.");
    if (IsSameFile(MoveToFolder, DataFolder))
        return QStringLiteral("The Move To Folder can not same to Data Folder.");
    return QString();
}

void TFolderChoiceOptions::MoveConvertedFiles(const QStringList& files) {
    if (!MoveFiles)
        return;
    TLogger* log = TLog::Global();
    if (MoveToFolder.trimmed().isEmpty()) {
        Warn(QStringLiteral("No Move To Folder is set: the converted files stay where they are."));
        return;
    }
    const QString folder = MoveToFolder.endsWith(QLatin1Char('/')) ? MoveToFolder : MoveToFolder + QLatin1Char('/');
    for (const QString& converted : files) {
        const QString source = FileNameBytes::OriginalPath(converted);  // not its stand-in link
        // Only the file name is kept, so "/data/sub/x.csv" goes to "x.csv" directly in the target
        // folder. If two subfolders each hold an x.csv, the second stays where it is with a
        // warning, and the loop goes on.
        const QString target = folder + QFileInfo(source).fileName();
        QString error;
        if (MoveFileNoReplace(source, target, error))
            log->Debug(QStringLiteral("Move file ") + source + QStringLiteral(" to ") + target);
        else
            Warn(QStringLiteral("Can not move file ") + source + QStringLiteral(" to ") + target +
                 QStringLiteral(": ") + error);
    }
}
