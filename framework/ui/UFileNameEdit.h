#pragma once
#include <QLineEdit>
#include <QString>

// A file-name edit: a line edit with a browse button that asks the UI services
// for a file (to open, or to save when SaveMode is set).
class TFileNameEdit : public QLineEdit {
public:
    explicit TFileNameEdit(QWidget* parent = nullptr);

    QString FileName() const { return text(); }
    void SetFileName(const QString& name) { setText(name); }

    QString Filter;      // Qt filter string
    QString DefaultExt;  // without the dot
    QString DialogCaption;
    bool SaveMode = false;
    bool DirectoryMode = false;  // browses for a folder

    // A filter of pairs "text|patterns|..." in Qt's form: each text's words
    // before its brackets, then its patterns as Qt reads them, blank-separated
    // and "*" for "*.*": "All files (*.*)|*.*" gives "All files (*)". The
    // filters are joined by ";;". Text without "|" is taken as it is.
    static QString QtFilter(const QString& pairs);

    // Runs the browse dialog; a chosen name becomes the text.
    void Browse();
};
