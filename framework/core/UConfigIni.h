#pragma once
#include <QChar>
#include <QHash>
#include <QString>

// The program-wide settings file "config.ini" in the product's folder under
// the user's application-data folder. Global() reads it once per process, at
// its first call; later changes to the file are not seen (Reload excepted).
class TConfigIni {
public:
    static constexpr const char* DefaultName = "config.ini";

    // The product's settings, read at the first call.
    static TConfigIni Global();
    // Reads the settings again, from the file given or, when empty, from the
    // product's file (tests, and a start-up that must see a changed file).
    static void Reload(const QString& fileName = QString());
    // "config.ini" in the product's folder under the application-data folder;
    // empty when there is no application-data location. Creates no folder.
    static QString DefaultFileName();

    // The settings of one file; a missing or unreadable file has none.
    static TConfigIni Load(const QString& fileName);

    const QString& FileName() const { return FFileName; }
    bool Exists() const { return FExists; }

    // The value of a key (section and key names without regard to case), the
    // default when the key is missing.
    QString Value(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    bool HasValue(const QString& section, const QString& key) const;

    // [DBExport] NotCreateEmptyExportFile: an integer, non-zero meaning true;
    // missing or not a number, false.
    bool NotCreateEmptyExportFile() const { return FNotCreateEmptyExportFile; }
    // [DBImport] DecimalSeparator: the first character of the value; the null
    // character when the file, the key or its value is missing (the number
    // parser then uses the locale's separator).
    QChar ImportDecimalSeparator() const { return FImportDecimalSeparator; }

private:
    static QString KeyOf(const QString& section, const QString& key);

    QString FFileName;
    bool FExists = false;
    QHash<QString, QString> FValues;  // "section\nkey" in lower case -> value
    bool FNotCreateEmptyExportFile = false;
    QChar FImportDecimalSeparator;
};
