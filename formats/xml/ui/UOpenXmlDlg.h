#pragma once
#include "framework/ui/USourcePageForm.h"

// The XML source page: the file, the element tree or the file's text, the
// record settings and the preview grid. Its controls carry the names the XML
// source bundle binds.
class TOpenXmlDlg : public TTreeSourcePageForm {
public:
    explicit TOpenXmlDlg(QWidget* parent = nullptr);
};
