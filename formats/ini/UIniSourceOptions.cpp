/*
 * Carries the chosen file and section of an INI source between the stored session and the reader.
 * Loading a session goes through SetDataSection, so the item name is set along with the section.
 * ApplyToReader later hands both to the reader, which has to exist by then, and leaves opening it
 * to the caller.
 */
#include "formats/ini/UIniSourceOptions.h"

#include "framework/model/USessionValues.h"
#include "formats/ini/UIniReader.h"

namespace {
const QString KeyDataSection = QStringLiteral("DataSection");

// An empty section, "Default" and "[]" are placeholders, not names; for these ItemName keeps the
// value it had.
bool NamesItem(const QString& section) {
    return !section.isEmpty() && section != QLatin1String("Default") && section != TIniReader::UnnamedSection;
}

}  // namespace

const TOptionKeys<TIniSourceOptions>& TIniSourceOptions::KeyTable() {
    using T = TIniSourceOptions;
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            KeyDataSection, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) { w.WriteString(s, KeyDataSection, o.DataSection()); },
            [](T& o, const TSessionReader& r, const QString& s) { o.SetDataSection(r.ReadString(s, KeyDataSection)); },
            [](const T& a, const T& b) { return a.DataSection() == b.DataSection(); }),
    };
    return keys;
}

void TIniSourceOptions::SetDataSection(const QString& section) {
    FDataSection = section;
    if (NamesItem(section))
        ItemName = section;
}

// The cast is unchecked: it relies on FReader holding the TIniReader that CreateDataReader puts
// there.
TIniReader* TIniSourceOptions::IniReader() const { return static_cast<TIniReader*>(FReader.get()); }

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

QString TIniSourceOptions::GetSourceText() const {
    // A URL wins over the file name, and the section is then left out.
    if (!SourceUrl.isEmpty())
        return SourceUrl;
    if (FDataSection.isEmpty())
        return FileName;
    return FileName + QStringLiteral(" Section: ") + FDataSection;
}
