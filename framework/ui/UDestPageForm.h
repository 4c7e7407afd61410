#pragma once
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

// The common part of a destination page form: the output file (or, on the
// page of a set of files, the output folder) and the encoding, in a grid whose
// further rows the format's page fills with its own controls. The wizard puts
// the field-map area under the form.
class TDestPageForm : public QWidget {
public:
    // withFolder: the page of a set of files (edtDataFolder instead of edtDataFile).
    TDestPageForm(const QString& objectName, bool withFolder, const QString& defaultExt, const QString& filter,
                  QWidget* parent = nullptr);

protected:
    // A labelled control in the next row; the label gets the given object name when not empty.
    // The control spans columnSpan columns, by default up to the right edge.
    QLabel* AddRow(const QString& caption, QWidget* control, const char* labelName = nullptr, int columnSpan = -1);
    // The next row, for a form that places several controls in it through Grid().
    int TakeRow() { return FRow++; }
    // Names a control; the form owns it.
    template <class T>
    T* Named(T* control, const char* name) {
        control->setParent(this);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }
    // Ends the rows: the remaining height stays empty; a file page then shows
    // "Columns Map" over the field-map grid that the wizard puts below the form.
    void Finish();
    QGridLayout* Grid() const { return FGrid; }

private:
    QGridLayout* FGrid;
    int FRow = 0;
    bool FWithFolder;
};
