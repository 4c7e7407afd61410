/*
 * Holds the settings of a delimited-text source and passes them on to the reader that parses it.
 * The file name lives in up to three places: the base options, the parse options and, for a
 * one-to-one conversion, the file choice, so setting, saving and loading go through all that
 * apply. CreateDataReader has to run before ApplyToReader, which writes the parse options into the
 * existing reader.
 */
#include "framework/text/UTxtSourceOptions.h"

#include <QFileInfo>

#include "framework/text/UTxtReader.h"

TTxtSourceOptions::TTxtSourceOptions()
    : FFileChoice(std::make_unique<TTxtFileChoiceOptions>()), FParse(std::make_unique<TTxtParseOptions>()) {}

TTxtSourceOptions::~TTxtSourceOptions() = default;

// The cast is unchecked: it holds because CreateDataReader puts a TTxtReader into FReader.
TTxtReader* TTxtSourceOptions::TxtReader() const { return static_cast<TTxtReader*>(FReader.get()); }

void TTxtSourceOptions::CreateDataReader() { FReader = std::make_unique<TTxtReader>(); }

TDataReader* TTxtSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    FParse->ApplyToReader(*TxtReader());
    return FReader.get();
}

QString TTxtSourceOptions::GetFileName() const { return IsOneToOne() ? FFileChoice->SourceFile : FileName; }

void TTxtSourceOptions::SetFileName(const QString& text) {
    TFileSourceOptions::SetFileName(text);
    if (IsOneToOne())
        FFileChoice->SourceFile = text;
    FParse->FileName = text;
}

QString TTxtSourceOptions::GetSourceText() const {
    // A one-to-one source shows its address when it has one, else its file.
    if (IsOneToOne())
        return SourceUrl.isEmpty() ? FFileChoice->SourceFile : SourceUrl;
    return FileName;
}

void TTxtSourceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::SaveToFile(fileName, section);
    if (IsOneToOne())
        FFileChoice->SaveToFile(fileName, section);
    FParse->SaveToFile(fileName, section);
}

void TTxtSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TFileSourceOptions::LoadFromFile(fileName, section);
    if (IsOneToOne())
        FFileChoice->LoadFromFile(fileName, section);
    const QString file = FileName;
    FParse->LoadFromFile(fileName, section);
    // The parse options read the session's file; a set's item keeps its own.
    if (!IsOneToOne() && !file.isEmpty())
        FParse->FileName = file;
    // Only the last extension goes: "sales.east.csv" gives the name "sales.east".
    DisplayName = ItemName = QFileInfo(GetFileName()).completeBaseName();
}

bool TTxtSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TTxtSourceOptions>(other);
    if (!IsOneToOne() && !FFileChoice->Equals(*o.FFileChoice))
        return false;
    return FParse->Equals(*o.FParse) && TFileSourceOptions::Equals(other);
}
