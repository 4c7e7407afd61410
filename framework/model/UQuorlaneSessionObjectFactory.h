#pragma once
#include "framework/model/UConvertSessionObjectFactory.h"

// The product's session object factory: its session file kind, the formats it
// offers and the classes and page forms of each.
class TQuorlaneSessionObjectFactory : public TConvertSessionObjectFactory {
    QUORLANE_CLASS(TQuorlaneSessionObjectFactory)
public:
    void RegisterFileExtensions() override;
    void RegisterSessionFileSettings() override;
    void RegisterFormClasses() override {}
    void RegisterTypeClasses() override;
    std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const QString& typeName) override;
    std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const QString& typeName) override;
    // The file variants of the item map page's columns; the type is not used.
    std::unique_ptr<TObject> NewItemMapSourceColumnController(const QString& typeName) const override;
    std::unique_ptr<TObject> NewItemMapDestColumnController(const QString& typeName) const override;
    std::unique_ptr<TObject> NewItemMapFieldsConfigColumnController(const QString& typeName) const override;
    TDialogChoice DialogFor(const QString& itemType, const QString& dialogKind) const override;
    // The file column map, for every destination.
    std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& options) const override;
    bool ShowAllFieldMapColumns() const override { return false; }

    static const QStringList& SourceTypes();  // Txt, Ini, Excel, Xml, Json, Rdf
    static const QStringList& DestTypes();    // Txt, Excel, Xml, Json, Html, Sql
};
