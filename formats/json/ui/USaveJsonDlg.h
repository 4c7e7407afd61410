#pragma once
#include "framework/ui/UDestPageForm.h"

// The JSON destination page: file, encoding, layout and array name.
class TSaveJsonDlg : public TDestPageForm {
public:
    explicit TSaveJsonDlg(QWidget* parent = nullptr);
};

// The JSON page of a set of output files: folder, encoding and layout; each
// array is named after its source (the name edit is there, hidden and disabled).
class TSaveJsonSetDlg : public TDestPageForm {
public:
    explicit TSaveJsonSetDlg(QWidget* parent = nullptr);
};
