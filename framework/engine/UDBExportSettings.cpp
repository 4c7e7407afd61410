#include "framework/engine/UDBExportSettings.h"

#include <optional>

#include "framework/core/UConfigIni.h"

namespace {
std::optional<bool>& Override() {
    static std::optional<bool> value;
    return value;
}
}  // namespace

void TDBExportSettings::Load() { Override().reset(); }

bool TDBExportSettings::NotCreateEmptyExportFile() {
    return Override() ? *Override() : TConfigIni::Global().NotCreateEmptyExportFile();
}

void TDBExportSettings::SetNotCreateEmptyExportFile(bool value) { Override() = value; }
