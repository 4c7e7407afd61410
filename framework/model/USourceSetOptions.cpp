/*
 * Makes a session's source options object and, for a source of one item, passes saving, loading,
 * comparing, keys and texts on to it. AfterConstruction() must run before those calls, because
 * they dereference the object it makes.
 */
#include "framework/model/USourceSetOptions.h"

#include "framework/model/U1ItemSourceSetOptions.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UFileSourceOptions.h"

void TSourceSetOptions::AfterConstruction() { FSourceOptions = ConvertFactory().NewSourceOptions(FSourceType); }

void T1ItemSourceSetOptions::SaveToFile(const QString& fileName, const QString& section) {
    FSourceOptions->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const QString& fileName, const QString& section) {
    // AwaitsDownload() is asked after this load, so the decision to read a sample rests on the
    // settings just read, not on earlier ones.
    FSourceOptions->LoadFromFile(fileName, section);
    // Loading only reads: a source that a run downloads is not read before.
    if (!TSideEffectFreeLoad::Active() && !FSourceOptions->AwaitsDownload())
        FSourceOptions->ReadSourceSample();
}

bool T1ItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
    return FSourceOptions->Equals(*ModelCast<T1ItemSourceSetOptions>(other).FSourceOptions);
}

QList<TSessionKey> T1ItemSourceSetOptions::SessionKeys() const { return FSourceOptions->SessionKeys(); }

QString T1ItemSourceSetOptions::GetSourceText() const { return FSourceOptions->GetSourceText(); }

QString T1ItemSourceSetOptions::GetShownSourceText() const { return FSourceOptions->GetShownSourceText(); }
