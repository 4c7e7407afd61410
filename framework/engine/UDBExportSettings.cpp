#include "framework/engine/UDBExportSettings.h"

#include <QDir>
#include <QFileInfo>

#include "framework/core/UMyIniFile.h"
#include "framework/core/USystemUtil.h"

namespace {
struct TState {
    bool Loaded = false;
    bool NotCreateEmptyExportFile = false;
};
TState& State() {
    static TState state;
    return state;
}
}  // namespace

void TDBExportSettings::Load() {
    TState& s = State();
    s.Loaded = true;
    // Read only: the product's folder is not created for this.
    const QString folder = AppDataFolder();
    if (folder.isEmpty())
        return;
    const QString file = QDir(folder).filePath(QStringLiteral("Quorlane/config.ini"));
    if (!QFileInfo::exists(file))
        return;
    TMyIniFile ini(file);
    bool ok = false;
    const int value = ini.ReadString(QStringLiteral("DBExport"), QStringLiteral("NotCreateEmptyExportFile"), QString())
                          .trimmed()
                          .toInt(&ok);
    s.NotCreateEmptyExportFile = ok && value != 0;
}

bool TDBExportSettings::NotCreateEmptyExportFile() {
    if (!State().Loaded)
        Load();
    return State().NotCreateEmptyExportFile;
}

void TDBExportSettings::SetNotCreateEmptyExportFile(bool value) {
    State().Loaded = true;
    State().NotCreateEmptyExportFile = value;
}
