#pragma once
#include "framework/core/UApp.h"

// The application base of data programs; adds nothing to TApp.
class TDataApp : public TApp {
    QUORLANE_CLASS(TDataApp)
};
