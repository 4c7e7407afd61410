#pragma once
#include <QString>

#include "framework/model/UDataConvertModel.h"

// The output folder and encoding of a folder destination.
// Keys: DestFolder (legacy DataFolder), Encoding (legacy UseUnicode).
class TDestFolderOptions : public TKeyedOptions<TDestFolderOptions, TDataConvertModel> {
    QUORLANE_CLASS(TDestFolderOptions)
public:
    static const TOptionKeys<TDestFolderOptions>& KeyTable();
    TDestFolderOptions();  // DestFolder: "export_tables" in the documents folder

    QString DestFolder;
    QString Encoding;
    // The folder came from the legacy key DataFolder, which a many-to-many
    // session also holds as its source folder.
    bool FolderFromDataFolder = false;

    // The documents folder followed by "/export_tables".
    static QString DefaultFolder();
};

// An item name made one file-name component: "/", "\" and control characters
// become "_", and a name that would be empty, "." or ".." is made harmless.
QString SafeFileNameComponent(const QString& name);

// The output file of an item inside the folder: folder, "/", the component,
// and "." with the extension when there is one. Raises when the folder is
// empty or is no existing folder, or when the path would leave the folder.
QString ItemOutputFile(const QString& folder, const QString& itemFileName, const QString& ext);
