#pragma once
#include "framework/ui/USourcePageForm.h"

// The JSON source page: the file, the tree of data items or the file's text,
// the record settings and the preview grid. Its controls carry the names the
// JSON source bundle binds.
class TOpenJsonDlg : public TTreeSourcePageForm {
public:
    explicit TOpenJsonDlg(QWidget* parent = nullptr);
};
