/*
 * Adds the choice of a section to the file source options and hands file and section to a
 * TIniReader. The section is saved and loaded beside the base settings, and one that names an item
 * also becomes ItemName. CreateDataReader() must run before ApplyToReader(), which uses the reader
 * it made.
 */
#include "framework/text/UIniSourceOptions.h"

#include "framework/model/USessionValues.h"
#include "framework/text/UIniReader.h"

namespace {
const QString KeyDataSection = QStringLiteral("DataSection");

// For an empty section or "Default", the callers leave ItemName as it was.
bool NamesItem(const QString& section) { return !section.isEmpty() && section != QLatin1String("Default"); }
}  // namespace

void TIniSourceOptions::SetDataSection(const QString& section) {
    FDataSection = section;
    if (NamesItem(section))
        ItemName = section;
}

// The cast is unchecked: it relies on FReader holding the TIniReader from CreateDataReader().
TIniReader* TIniSourceOptions::IniReader() const { return static_cast<TIniReader*>(FReader.get()); }

void TIniSourceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::SaveToFile(fileName, section);
    TSessionWriter(fileName).WriteString(section, KeyDataSection, FDataSection);
}

void TIniSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::LoadFromFile(fileName, section);
    SetDataSection(TSessionReader(fileName).ReadString(section, KeyDataSection));
}

bool TIniSourceOptions::Equals(const TDataConvertModel& other) const {
    if (FDataSection != ModelCast<TIniSourceOptions>(other).FDataSection)
        return false;
    return TFileSourceOptions::Equals(other);
}

void TIniSourceOptions::CreateDataReader() { FReader = std::make_unique<TIniReader>(); }

TDataReader* TIniSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TIniReader* reader = IniReader();
    reader->InitFile(FileName);
    reader->SetSection(FDataSection);
    if (NamesItem(FDataSection))
        ItemName = FDataSection;
    return reader;
}

// An address wins over the file name and is shown without the section. Otherwise "a.ini" with
// section "Main" reads "a.ini Section: Main".
QString TIniSourceOptions::GetSourceText() const {
    if (!SourceUrl.isEmpty())
        return SourceUrl;
    if (FDataSection.isEmpty())
        return FileName;
    return FileName + QStringLiteral(" Section: ") + FDataSection;
}
