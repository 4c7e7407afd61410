#pragma once
#include <QWidget>

// The RDF source page: the file, the data view (S-P-O or Relational), the
// class type of relational rows, the file's text and the preview grid. Its
// controls carry the names the RDF source bundle binds.
class TOpenRdfDlg : public QWidget {
public:
    explicit TOpenRdfDlg(QWidget* parent = nullptr);
};
