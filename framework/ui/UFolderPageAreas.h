#pragma once
#include <QWidget>

#include "framework/ui/UDestPageForm.h"

// The folder pages of conversions of many items: the source folder page and
// the destination folder pages of each format. Controls carry the names that
// the folder choice, folder destination and export bundles look up.

// The source folder: folder, filter, recursion, preview, file-name column and
// the move of converted files.
class TOpenFolderPageArea : public QWidget {
public:
    explicit TOpenFolderPageArea(QWidget* parent = nullptr);
    // The filter's items become the mask list split at ";", the first selected.
    void SetFileMask(const QString& masks);
};
// The page form of the source folder role.
using TOpenFolderDlg = TOpenFolderPageArea;

// SetFileMask of the folder page given as a form (the form table's type setting).
void SetFolderFileMask(QWidget& form, const QString& masks);

// A destination folder page of the framework's own kinds: the folder, the
// encoding and the controls of "Txt" or "Excel" (the other formats' folder
// pages live with their formats).
class TDestSetPageArea : public TDestPageForm {
public:
    explicit TDestSetPageArea(const QString& kind, QWidget* parent = nullptr);

private:
    void AddTxtRows();
    void AddExcelRows();
};

// The folder page of delimited text files.
class TSaveTxtSetDlg : public TDestSetPageArea {
public:
    TSaveTxtSetDlg() : TDestSetPageArea(QStringLiteral("Txt")) {}
    // Only the delimiter: "," for "Csv", "TAB" for "Tsv"; "Txt" keeps "|".
    void SetFileType(const QString& type);
};

// The folder page of workbooks.
class TSaveExcelSetDlg : public TDestSetPageArea {
public:
    TSaveExcelSetDlg() : TDestSetPageArea(QStringLiteral("Excel")) {}
};
