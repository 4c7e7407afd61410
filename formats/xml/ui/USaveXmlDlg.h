#pragma once
#include "framework/ui/UDestPageForm.h"

// The XML destination page: file, encoding, root and record names, node type.
class TSaveXmlDlg : public TDestPageForm {
public:
    explicit TSaveXmlDlg(QWidget* parent = nullptr);
};

// The XML page of a set of output files: folder, encoding and node type; the
// names come from each source.
class TSaveXmlSetDlg : public TDestPageForm {
public:
    explicit TSaveXmlSetDlg(QWidget* parent = nullptr);
};
