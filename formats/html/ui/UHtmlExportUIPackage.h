#pragma once
#include "framework/ui/UUIPackage.h"

// The HTML part of a destination page: the page has only the common file
// controls, so the bundle binds nothing.
class THtmlExportUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(THtmlExportUIPackage)
};
