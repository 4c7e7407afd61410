#pragma once
#include "framework/app/UApp.h"

// The application base of data programs; adds nothing to TApp.
class TDataApp : public TApp {
    QUORLANE_CLASS(TDataApp)
};
