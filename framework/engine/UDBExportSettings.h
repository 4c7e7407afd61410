#pragma once

// The program-wide switch of the conversion loop: [DBExport]
// NotCreateEmptyExportFile of config.ini, read once per process.
class TDBExportSettings {
public:
    // The switch; its first use runs Load.
    static bool NotCreateEmptyExportFile();
    // Tests set the switch; Load goes back to config.ini.
    static void SetNotCreateEmptyExportFile(bool value);
    // Reads the switch from config.ini.
    static void Load();
};
