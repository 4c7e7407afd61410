#pragma once
#include <QString>

class QWidget;

// Opens the about box and the update check for the main window.
class TDialogFactory {
public:
    void ShowAbout(QWidget* parent);
    void ShowCheckUpdate(QWidget* parent);
    // The maker's copyright notice, its year range ending with the current year.
    static QString CopyrightNotice();
    static QString CopyrightNotice(int currentYear);
};
