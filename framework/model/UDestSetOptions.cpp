/*
 * Passes the session calls of a destination on to the objects that hold the settings. With one
 * item that is the destination options object itself; with many it is the contain options, which
 * configure the destination options anew for each item. AfterConstruction must have run before any
 * other call, because the owned pointers are used unchecked.
 */
#include "framework/model/UDestSetOptions.h"

#include "framework/core/UFileUtil.h"
#include "framework/model/U1ItemDestSetOptions.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UNItemDestSetOptions.h"

void TDestSetOptions::AfterConstruction() { FDestOptions = ConvertFactory().NewDestOptions(FDestType); }

void T1ItemDestSetOptions::SaveToFile(const QString& fileName, const QString& section) {
    FDestOptions->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const QString& fileName, const QString& section) {
    FDestOptions->LoadFromFile(fileName, section);
    // Finishes the load itself, while the many-item class leaves AfterLoad to its caller.
    FDestOptions->AfterLoad();
}

bool T1ItemDestSetOptions::Equals(const TDataConvertModel& other) const {
    return FDestOptions->Equals(*ModelCast<T1ItemDestSetOptions>(other).DestOptions());
}

QList<TSessionKey> T1ItemDestSetOptions::SessionKeys() const { return FDestOptions->SessionKeys(); }

QString T1ItemDestSetOptions::GetDestText() const { return FDestOptions->GetDestText(); }

void TNItemDestSetOptions::AfterConstruction() {
    // The base call creates the destination options that SetReferableItems later hands to
    // ConfigItem.
    TDestSetOptions::AfterConstruction();
    FContainOptions = ConvertFactory().NewDestSetContainOptions(FDestType);
}

void TNItemDestSetOptions::SaveToFile(const QString& fileName, const QString& section) {
    // Only the contain options are stored; the destination options get their item settings from
    // ConfigItem.
    FContainOptions->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const QString& fileName, const QString& section) {
    FContainOptions->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::Equals(const TDataConvertModel& other) const {
    return FContainOptions->Equals(*ModelCast<TNItemDestSetOptions>(other).ContainOptions());
}

QList<TSessionKey> TNItemDestSetOptions::SessionKeys() const { return FContainOptions->SessionKeys(); }

void TNItemDestSetOptions::AfterLoad() { FContainOptions->AfterLoad(); }

void TNItemDestSetOptions::SetReferableItems(const TReferableItems& items) {
    // ConfigItem writes the item's values first, so that AfterLoad works on them and not on those
    // of the previous item.
    FContainOptions->ConfigItem(*FDestOptions, items);
    FDestOptions->AfterLoad();
}

QString TNItemDestSetOptions::GetDestText() const { return FullPath(FContainOptions->GetFolder()); }
