#pragma once
#include <QMainWindow>

// The program's main window.
class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget* parent = nullptr);
};

// Sets the application title, shows the main window and runs the event loop
// until it closes; returns the loop's result.
int RunMainForm();
