#pragma once

// How the program runs: the window or the command line. The application object
// sets it; lower layers ask it instead of reaching up to the application.
namespace RunMode {

// True while an application object runs the window path.
bool IsGUI();
void SetGUI(bool gui);

}  // namespace RunMode
