/*
 * Saves, loads and compares the name of one source file. It is written under SourceFile; loading
 * tries that key first and turns to DataFile when it is empty, so a section holding only DataFile
 * still loads.
 */
#include "framework/text/UTxtFileChoiceOptions.h"

#include "framework/model/USessionValues.h"

void TTxtFileChoiceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TSessionWriter(fileName).WriteString(section, QStringLiteral("SourceFile"), SourceFile);
}

void TTxtFileChoiceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TSessionReader r(fileName);
    SourceFile = r.ReadString(section, QStringLiteral("SourceFile"));
    if (SourceFile.isEmpty())
        SourceFile = r.ReadString(section, QStringLiteral("DataFile"));
}

bool TTxtFileChoiceOptions::Equals(const TDataConvertModel& other) const {
    return SourceFile == ModelCast<TTxtFileChoiceOptions>(other).SourceFile;
}
