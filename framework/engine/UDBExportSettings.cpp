#include "framework/engine/UDBExportSettings.h"

#include <optional>

#include "framework/core/UConfigIni.h"

namespace {
std::optional<bool>& Value() {
    static std::optional<bool> value;
    return value;
}
}  // namespace

void TDBExportSettings::Load() { Value() = TConfigIni::Global().NotCreateEmptyExportFile(); }

bool TDBExportSettings::NotCreateEmptyExportFile() {
    // The first use reads config.ini, once per process (the static's start is thread-safe).
    static const bool loaded = [] {
        if (!Value())
            Load();
        return true;
    }();
    (void)loaded;
    return Value().value_or(false);
}

void TDBExportSettings::SetNotCreateEmptyExportFile(bool value) { Value() = value; }
