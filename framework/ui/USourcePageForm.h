#pragma once
#include <QString>
#include <QWidget>
#include <utility>

class QGridLayout;
class QPlainTextEdit;
class QTableWidget;

// A child control of the parent, with its object name.
template <class T, class... A>
T* NewNamedControl(QWidget* parent, const char* name, A&&... args) {
    auto* widget = new T(std::forward<A>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The preview grid of a source page: no headers (the grid's first row and
// column hold the names and numbers); read-only unless editable.
QTableWidget* NewPreviewGrid(QWidget* parent, const char* name, bool editable = false);

// A source page of a file shown as a tree of its structure or as its text:
// the file and "Show As" row, the tree and text panel, then the value node,
// the records, the level and the record-on choice above the preview grid. A
// format adds its highlighter to Text() and its own choices to Settings().
class TTreeSourcePageForm : public QWidget {
public:
    // recordsSpan: the columns the record count takes in the settings grid.
    TTreeSourcePageForm(const QString& objectName, const QString& title, const QString& caption, const QString& filter,
                        int recordsSpan, QWidget* parent);

protected:
    QPlainTextEdit* Text() const { return FText; }
    QGridLayout* Settings() const { return FSettings; }
    // The parent of the settings' controls.
    QWidget* Lower() const { return FLower; }

private:
    QPlainTextEdit* FText;
    QGridLayout* FSettings;
    QWidget* FLower;
};
