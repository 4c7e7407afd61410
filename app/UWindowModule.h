#pragma once

// The window lives in a module of its own (Qt Widgets and Gui with all they
// load), which the executable opens only when it shows the window; the command
// line never loads it. The module finds the headless classes in the executable.

// The file name of the module, beside the executable.
inline constexpr const char* kWindowModuleFile = "quorlane-window.so";
// The name of its entry point, a TWindowMain.
inline constexpr const char* kWindowMainName = "QuorlaneWindowMain";

// Registers the headless classes and then those of registerWindow, runs the
// application object and frees it; the exit status.
using TRunApplication = int (*)(void (*registerWindow)());

// Makes the window's application object over argc and argv (kept for its
// lifetime), installs the window's hooks and runs run; the exit status.
using TWindowMain = int (*)(int& argc, char** argv, TRunApplication run);
