#pragma once
#include <QStringList>

#include "framework/model/UFolderScanner.h"
#include "framework/model/USourceSetChoiceOptions.h"

// The folder kind of a many-item source: the files of one folder that match a
// filter, optionally with its subfolders, one item per file. After a run the
// fully converted files can be moved into another folder.
//
// Keys: DataFolder, Recursive, Filter (legacy Ext), MoveFiles, MoveToFolder.
// Item names are the files' paths relative to the data folder ("sub/x.csv").
class TFolderChoiceOptions : public TKeyedOptions<TFolderChoiceOptions, TSourceSetChoiceOptions> {
    QUORLANE_CLASS(TFolderChoiceOptions)
public:
    static const TOptionKeys<TFolderChoiceOptions>& KeyTable();
    QString DataFolder;
    QString Filter = QStringLiteral("*.*");
    bool Recursive = false;
    bool FileNameAsColumn = false;  // not stored in the session
    bool WithoutExt = false;        // not stored in the session
    bool MoveFiles = false;
    QString MoveToFolder;

    void LoadFromFile(const QString& fileName, const QString& section) override;
    // Rescans the folder and rebuilds the item names.
    void AfterLoad() override;

    QString FileToItemName(const QString& path) const override;
    QString ItemNameToFile(const QString& itemName) const override;
    // A path that opens it, also when its name is not UTF-8.
    QString GetFirstFile() const override;
    int GetFileCount() const override { return FScanner.Count; }
    // Points file source options at the scanned file of that index (at a path
    // that opens it, also when its name is not UTF-8), with the two
    // file-name-column flags; raises, naming it and the system's reason, for
    // a folder, file or link that the scan could not read.
    void ConfigSourceOptions(TSourceOptions& sourceOptions, int index) override;
    // Exact name first, then as the name is shown (a name that is not UTF-8,
    // FileNameBytes), then without regard to case; -1 when absent.
    int IndexOfItem(const QString& itemName) const override;
    const QStringList& GetItemNames() const override { return FItemNames; }
    QString GetFolder() const override { return DataFolder; }
    // The relative path without its extension ("sub/x" for "sub/x.csv"), as shown.
    QString ItemDisplayName(const QString& itemName) const override;
    // Moves the files into the move-to folder when asked. An existing file is
    // never replaced; a file that cannot be moved stays and gets a warning.
    void MoveConvertedFiles(const QStringList& files) override;
    // Rescans without the files and folders of these identities, without the
    // bad-row files of the others, and without what a run (this one or one
    // that ended before) leaves beside a written file: a lock, a temporary
    // file, a backup; logs what it leaves out.
    void LeaveOutRunFiles(const std::vector<FileNameBytes::TFileId>& ids, const QStringList& written) override;

    void Rescan();
    void RebuildItemNames();
    const TFolderScanner& Scanner() const { return FScanner; }
    // The folder page's message for the move settings, empty when they are
    // usable; the two folders are compared by identity, not by text.
    QString CheckMoveSettings() const;

private:
    QString FolderPrefix() const;  // the data folder with one trailing "/"
    TFolderScanner FScanner;
    QStringList FItemNames;
};
