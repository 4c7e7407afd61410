#pragma once
#include "framework/ui/UFileExportController.h"

// The HTML destination has no settings of its own to move.
class THtmlExportController : public TFileExportController {
    QUORLANE_CLASS(THtmlExportController)
};
