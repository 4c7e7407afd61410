#pragma once
#include <QChar>
#include <QString>

class TConfigIni;

// Program-wide settings for importing values, from [DBImport] of config.ini.
class TDBImportSettings {
public:
    // Reads the values from the settings (a missing file keeps the defaults)
    // and hands the decimal separator to the number parsers made afterwards.
    static void Load(const TConfigIni& config);
    // The first character of DecimalSeparator, else the locale's separator.
    static QChar DecimalSeparator();
    static QString DefaultFieldType();
};

// The read-buffer setting: [DBRead] ReadBuffer, default 50; a value of 50 falls
// back to the older section [Unload].
class TDBReadSettings {
public:
    static void Load(const TConfigIni& config);
    static int ReadBuffer();
};
