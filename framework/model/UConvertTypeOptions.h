#pragma once
#include <QString>
#include <memory>

#include "framework/model/UDataConvertModel.h"

// What a session converts: the convert kind, the source and destination type
// names and where the source lives ("Url" for a downloaded source).
class TConvertTypeOptions : public TKeyedOptions<TConvertTypeOptions, TDataConvertModel> {
    QUORLANE_CLASS(TConvertTypeOptions)
public:
    static const TOptionKeys<TConvertTypeOptions>& KeyTable();
    QString ConvertType;
    QString SourceType;
    QString DestType;
    QString SourceStoreType;

    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    QString Describe() const;

    // Kind name "<Source>To<Dest>": the types are the texts around the first "To".
    static std::unique_ptr<TConvertTypeOptions> FromTypeName(const QString& kindName);
    // Options read from the section DetectSection finds; null when there is no
    // such section or it gives an empty type.
    static std::unique_ptr<TConvertTypeOptions> FromFile(const QString& fileName);
    // The first of the sections "Load", "Unload", "Import", "Export", "Convert"
    // that the file has as a section header line; empty when none.
    static QString DetectSection(const QString& fileName);
    // The real destination type of an old file that names it "SelectFile".
    static QString ReadLegacyDestType(const QString& fileName);
    static std::unique_ptr<TConvertTypeOptions> CloneFilled(const TConvertTypeOptions& options);
};

// The convert type options of the conversion being set up or run (not owned).
// A session clears it before it frees the options it points to.
TConvertTypeOptions* CurrentConvertTypeOptions();
void SetCurrentConvertTypeOptions(TConvertTypeOptions* options);
