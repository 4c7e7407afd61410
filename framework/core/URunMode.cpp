/*
 * Holds the window-run flag, atomic so threads may share it; initially false.
 */
#include "framework/core/URunMode.h"

#include <atomic>

namespace {
std::atomic<bool> GGUIRun{false};
}  // namespace

namespace RunMode {

bool IsGUI() { return GGUIRun.load(); }
void SetGUI(bool gui) { GGUIRun.store(gui); }

}  // namespace RunMode
