/*
 * Ties three holders of settings together as the source options of delimited text: the file-source
 * base, the page's file choice and the parse options. Saving, loading and listing keys go through
 * the base first, then the page's file for a one-to-one source, then the parse options. The set
 * type also decides which file name counts: the page's SourceFile for one-to-one, the inherited
 * FileName otherwise. CreateDataReader must have run before the settings are applied to the
 * reader.
 */
#include "formats/txt/UTxtSourceOptions.h"

#include <algorithm>

#include "common/src/base/UException.h"
#include "framework/core/UBlockTextReader.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/UStringUtil.h"
#include "framework/model/USessionValues.h"

#include "formats/txt/UTxtReader.h"

TTxtSourceOptions::TTxtSourceOptions()
    : FFileChoice(std::make_unique<TTxtFileChoiceOptions>()), FParse(std::make_unique<TTxtParseOptions>()) {}

TTxtSourceOptions::~TTxtSourceOptions() = default;

void TTxtSourceOptions::CreateDataReader() { FReader = std::make_unique<TTxtReader>(); }

TTxtReader* TTxtSourceOptions::TxtReader() const {
    return CheckedCast<TTxtReader>(FReader.get(), QStringLiteral("TDataReader"));
}

TDataReader* TTxtSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TTxtReader* reader = TxtReader();
    // The parse options go on after the base has applied its own, so where both set the same thing
    // the parse options win.
    FParse->ApplyToReader(*reader);
    return reader;
}

// The page's file is saved after the file-source keys so that its
// "SourceFile" is the one that stands.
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
    FParse->LoadFromFile(fileName, section);
    // Derived last, since GetFileName reads the page's SourceFile for a one-to-one source, which
    // has only just been loaded.
    DisplayName = ExtractFileBaseName(GetFileName());
    ItemName = DisplayName;
}

bool TTxtSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = ModelCast<TTxtSourceOptions>(other);
    if (!IsOneToOne() && !FFileChoice->Equals(*o.FFileChoice))
        return false;
    return FParse->Equals(*o.FParse) && TFileSourceOptions::Equals(other);
}

QList<TSessionKey> TTxtSourceOptions::SessionKeys() const {
    // The search below runs over the growing list, so the first key of a name stays and later page
    // keys of that name are dropped.
    QList<TSessionKey> keys = TFileSourceOptions::SessionKeys() + FParse->SessionKeys();
    // The page's file is the file-source key of the same name.
    if (IsOneToOne())
        for (const TSessionKey& k : FFileChoice->SessionKeys())
            if (std::none_of(keys.begin(), keys.end(), [&](const TSessionKey& has) { return has.Name == k.Name; }))
                keys.append(k);
    return keys;
}

QString TTxtSourceOptions::GetSourceText() const {
    if (!IsOneToOne())
        return FileName;
    // A URL takes precedence in the text shown, while GetFileName ignores it.
    return SourceUrl.isEmpty() ? FFileChoice->SourceFile : SourceUrl;
}

QString TTxtSourceOptions::GetFileName() const { return IsOneToOne() ? FFileChoice->SourceFile : FileName; }

// A one-to-one source also takes the file as the page's file, so that the file
// read and the file named agree.
void TTxtSourceOptions::SetFileName(const QString& text) {
    TFileSourceOptions::SetFileName(text);
    if (IsOneToOne())
        FFileChoice->SourceFile = text;
    FParse->FileName = text;
}

void TTxtSourceOptions::CheckValuesBeforeDownload(const QString& sessionFile) const {
    // An empty result marks the name as unknown.
    if (TBlockTextReader::KnownEncodingName(FParse->EncodingName).isEmpty())
        throw Exception(QStringLiteral("Unknown source encoding \"") + LogSafeText(FParse->EncodingName) +
                        QStringLiteral("\" for SourceEncodingName") + InSessionFile(sessionFile));
}
