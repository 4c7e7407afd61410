#pragma once

// The program-wide switch of the conversion loop, read once per process from
// [DBExport] NotCreateEmptyExportFile of config.ini in the product's folder.
class TDBExportSettings {
public:
    static bool NotCreateEmptyExportFile();
    static void SetNotCreateEmptyExportFile(bool value);
    static void Load();
};
