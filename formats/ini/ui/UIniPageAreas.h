#pragma once
#include <QWidget>

// INI source: the file, its section, its text and the section's record.
class TIniSourcePageArea : public QWidget {
public:
    explicit TIniSourcePageArea(QWidget* parent = nullptr);
};
// The page form of the source and first-file roles.
using TOpenIniDlg = TIniSourcePageArea;
