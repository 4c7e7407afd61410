#pragma once
#include <QWidget>

// Delimited text source: the file, the parse settings and the preview.
class TTxtSourcePageArea : public QWidget {
public:
    explicit TTxtSourcePageArea(QWidget* parent = nullptr);
    // "Txt", "Csv" or "Tsv": the file's default extension, filter and delimiter.
    void SetFileType(const QString& type);
};
// The page form of the source and first-file roles.
using TOpenTxtDlg = TTxtSourcePageArea;

// Delimited text destination: the file, its encoding and the text settings.
class TTxtDestPageArea : public QWidget {
public:
    explicit TTxtDestPageArea(QWidget* parent = nullptr, const QString& defaultExt = QStringLiteral("csv"));
    // "Txt", "Csv" or "Tsv": the file's default extension, filter and delimiter.
    void SetFileType(const QString& type);
};
// The page form of the destination role.
using TSaveTxtDlg = TTxtDestPageArea;

// The file type settings of the delimited-text pages ("Txt", "Csv", "Tsv";
// any other text changes nothing): default extension, file filter, delimiter.
void SetTxtSourceFileType(QWidget& form, const QString& type);
void SetTxtDestFileType(QWidget& form, const QString& type);
