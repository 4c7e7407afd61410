/*
 * Keeps the import and read-buffer settings in file-level variables that the two Load calls fill
 * and the getters hand out. Before any Load, the getters give the locale's decimal separator, an
 * empty field type and 50.
 */
#include "sql/UDBImportSettings.h"

#include "framework/core/UConfigIni.h"
#include "framework/dates/ULocaleFormatSettings.h"
#include "framework/dates/UNumberFormatParser.h"

namespace {
QChar gDecimalSeparator;
QString gDefaultFieldType;
int gReadBuffer = 50;

int ReadInt(const TConfigIni& config, const char* section) {
    bool ok = false;
    // Empty or non-numeric text gives 50, while zero and negative numbers pass through unchanged.
    const int v = config.Value(QLatin1String(section), QStringLiteral("ReadBuffer")).trimmed().toInt(&ok);
    return ok ? v : 50;
}
}  // namespace

void TDBImportSettings::Load(const TConfigIni& config) {
    gDecimalSeparator = config.ImportDecimalSeparator();
    gDefaultFieldType = config.Value(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"));
    // The separator of the numbers that the number parsers read from now on.
    TNumberFormatParser::SetDefaultImportDecimalSeparator(DecimalSeparator());
}

QChar TDBImportSettings::DecimalSeparator() {
    return gDecimalSeparator.isNull() ? TLocaleFormatSettings::Default().DecimalSeparator : gDecimalSeparator;
}

QString TDBImportSettings::DefaultFieldType() { return gDefaultFieldType; }

void TDBReadSettings::Load(const TConfigIni& config) {
    // With 200 under DBRead, 200 stays; with no number there and 80 under Unload, the result is
    // 80.
    gReadBuffer = ReadInt(config, "DBRead");
    if (gReadBuffer == 50)
        gReadBuffer = ReadInt(config, "Unload");
}

int TDBReadSettings::ReadBuffer() { return gReadBuffer; }
