#pragma once
#include "framework/ui/UDestPageForm.h"

// The HTML destination page: the file and its encoding.
class TSaveHtmlDlg : public TDestPageForm {
public:
    explicit TSaveHtmlDlg(QWidget* parent = nullptr);
};

// The page of a set of output files without settings of their own: the
// folder and the encoding.
class TSaveFileSetDlg : public TDestPageForm {
public:
    explicit TSaveFileSetDlg(QWidget* parent = nullptr);
};
