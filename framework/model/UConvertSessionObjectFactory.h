#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

#include "framework/model/USessionFileSetting.h"
#include "framework/model/USessionObjectFactory.h"

class QObject;
class TConvertTypeOptions;
class TConvertSession;
class TSourceOptions;
class TSourceSetOptions;
class TSourceSetChoiceOptions;
class TDestOptions;
class TDestSetOptions;
class TDestSetContainOptions;
class TFileExportOptions;
class TItemMapOptions;
class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;

// A page form chosen for a kind of wizard page: the form class and the text
// its type setting is called with right after creation (empty: none).
struct TDialogChoice {
    QString FormClass;
    QString Setting;
};

// The session object factory of the convert sessions: tables from a type name
// and a role to a class stem, and every operation that builds a part of a
// session from its convert type options.
//
// Two-phase: the creator calls AfterConstruction(), which runs the registering
// operations in this order: file extensions, session file settings, form
// classes, type classes.
class TConvertSessionObjectFactory : public TSessionObjectFactory {
    QUORLANE_CLASS(TConvertSessionObjectFactory)
public:
    using TTypeStemList = QList<QPair<QString, QString>>;  // type = stem, in registration order
    using TDirectCreator = std::function<std::unique_ptr<TObject>(const QString& typeName)>;

    void AfterConstruction() override;

    // --- TSessionObjectFactory
    bool IsSessionFile(const QString& fileName) const override;
    std::unique_ptr<TTaskSession> LoadSession(const QString& fileName) override;
    std::unique_ptr<TObject> NewExecutor(const QString& sessionFileName) override;
    std::unique_ptr<TOutputer> NewOutputer(const QString& sessionFileName, const QString& logFileName) override;

    // --- registering operations of the product
    virtual void RegisterFileExtensions() = 0;
    virtual void RegisterSessionFileSettings() = 0;
    virtual void RegisterFormClasses() = 0;
    virtual void RegisterTypeClasses() = 0;
    virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const QString& typeName) = 0;
    virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const QString& typeName) = 0;
    // The controllers of the item map page's source, destination and fields
    // columns (window classes: a TItemMapSourceColumnController, a
    // TItemMapDestColumnController, a TItemMapFieldsConfigColumnController).
    virtual std::unique_ptr<TObject> NewItemMapSourceColumnController(const QString& typeName) const = 0;
    virtual std::unique_ptr<TObject> NewItemMapDestColumnController(const QString& typeName) const = 0;
    virtual std::unique_ptr<TObject> NewItemMapFieldsConfigColumnController(const QString& typeName) const = 0;
    // The page form of a wizard page kind ("Summary", "Convert" here); raises
    // "Error ItemType/DlgType: <type>/<kind>" for any other kind.
    virtual TDialogChoice DialogFor(const QString& itemType, const QString& dialogKind) const;
    // The page form of DialogFor, created without a parent (a widget; the
    // caller owns it) through the form creator the window layer registered.
    virtual std::unique_ptr<QObject> NewDialog(const QString& itemType, const QString& dialogKind) const;
    // The field map page's controller (a TFieldMapController): the empty one
    // for the database set destinations; raises ShapeErrorText for any other here.
    virtual std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& options) const;
    virtual bool ShowAllFieldMapColumns() const { return true; }

    // --- tables
    void RegisterFileExtension(const QString& extension, const QString& convertKind);
    void RegisterSessionFileSetting(const QString& convertKind, const TSessionFileSetting& setting);
    void RegisterSourceClass(const QString& typeName, const QString& role, const QString& stem);
    void RegisterDestClass(const QString& typeName, const QString& role, const QString& stem);
    const QHash<QString, TTypeStemList>& SourceClasses() const { return FSourceClasses; }
    const QHash<QString, TTypeStemList>& DestClasses() const { return FDestClasses; }

    QString GetSourceTypeClass(const QString& typeName, const QString& role) const;
    QString GetDestTypeClass(const QString& typeName, const QString& role) const;
    TSessionFileSetting GetSessionFileSetting(const QString& convertKind) const;
    QString GetConvertTypeByExtension(const QString& extension) const;
    static QString QualifiedClassName(const QString& stem);
    static QString OriginName(const QString& typeName);
    static QString GetSetItemsName(const QString& typeName);
    static bool IsFileSourceType(const QString& typeName);

    // A stem that names a framework class with a constructor of its own (it
    // takes the type name); such classes are created directly, not by name.
    static void RegisterDirectCreator(const QString& stem, TDirectCreator creator);

    // Creation by type and role: the object of the role's stem for the type
    // (not yet AfterConstruction'ed for direct creators: this does it).
    std::unique_ptr<TObject> NewSourceRoleObject(const QString& typeName, const QString& role) const;
    std::unique_ptr<TObject> NewDestRoleObject(const QString& typeName, const QString& role) const;
    // Whether the type's role names a class that can be created (false for an
    // unknown type or role, or a stem nobody registered).
    bool HasSourceRoleObject(const QString& typeName, const QString& role) const;
    bool HasDestRoleObject(const QString& typeName, const QString& role) const;

    // Creation per type and role, one operation per role. The options are
    // checked against the role's class; the window's bundles and controllers
    // are window classes, which their callers check (TSourceUIPackage,
    // TSourceController, TPartUIPackage, TDataConvertController,
    // TDestController, TFileExportController, TDestSetContainController).
    virtual std::unique_ptr<TObject> NewSourceUIPackage(const QString& typeName) const;
    virtual std::unique_ptr<TSourceOptions> NewSourceOptions(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewSourceController(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const QString& typeName) const;
    virtual std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewSourceSetChoiceController(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewDestUIPackage(const QString& typeName) const;
    virtual std::unique_ptr<TDestOptions> NewDestOptions(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewDestController(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewFileExportUIPackage(const QString& typeName) const;
    virtual std::unique_ptr<TFileExportOptions> NewFileExportOptions(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewFileExportController(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewDestSetContainUIPackage(const QString& typeName) const;
    virtual std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const QString& typeName) const;
    virtual std::unique_ptr<TObject> NewDestSetContainController(const QString& typeName) const;

    // Window-side classes with constructor arguments, registered by stem by
    // the window layer. The creator gets the type name and the set kind
    // ("SetTypeNTo1", "SetTypeNToN" or empty) and returns the object ready for
    // use (AfterConstruction done).
    using TWindowCreator = std::function<std::unique_ptr<TObject>(const QString& typeName, const QString& setType)>;
    static void RegisterWindowCreator(const QString& stem, TWindowCreator creator);
    // The object of a stem: its window creator, otherwise the class registered
    // under the stem's qualified name ("Can not find class type: ..." when none).
    static std::unique_ptr<TObject> NewWindowObject(const QString& stem, const QString& typeName = QString(),
                                                    const QString& setType = QString());
    // The convert UI package of a conversion's wizard, registered by stem by the
    // window layer: the creator gets the convert type (kept, not owned) and
    // returns the package ready for use.
    using TUIPackageCreator = std::function<std::unique_ptr<TObject>(TConvertTypeOptions* options)>;
    static void RegisterUIPackageCreator(const QString& stem, TUIPackageCreator creator);
    // "BatchConvertUIPackage" for many to many, otherwise "ConvertUIPackage";
    // raises "Can not find class type: T<stem>" when none is registered.
    std::unique_ptr<TObject> NewUIPackage(TConvertTypeOptions* options) const;
    // Window classes made for a conversion's shape from its convert type (the
    // wizards, the item map controller of many to many), registered by stem by
    // the window layer; the creator returns the object ready for use.
    using TShapeCreator = std::function<std::unique_ptr<TObject>(const TConvertTypeOptions& options)>;
    static void RegisterShapeCreator(const QString& stem, TShapeCreator creator);
    // The wizard of the options' shape: "1To1Wizard" for one to one,
    // "NTo1Wizard" for many to one, "NToNWizard" for everything else; logs
    // "NewWizard, ConvertTypeOptions, <Describe>" at debug level first.
    virtual std::unique_ptr<TObject> NewWizard(const TConvertTypeOptions& options) const;
    // The controllers of a session shown through a bound UI package (a
    // TConvertSessionViewConfiguration), through the creator the window layer registered.
    using TViewConfigurationCreator =
        std::function<std::unique_ptr<TObject>(TConvertSession* session, TObject* package)>;
    static void RegisterViewConfigurationCreator(TViewConfigurationCreator creator);
    virtual std::unique_ptr<TObject> NewViewConfiguration(TConvertSession* session, TObject* package) const;
    // The page forms by class name and type setting: the window layer's form table.
    using TFormCreator = std::function<std::unique_ptr<QObject>(const QString& formClass, const QString& setting)>;
    static void RegisterFormCreator(TFormCreator creator);
    // "TConvertSessionObjectFactory.<operation> Error ConvertTypeOptions: <Describe>".
    static QString ShapeErrorText(const QString& operation, const TConvertTypeOptions& options);

    // Window-side creation per shape; each raises ShapeErrorText for options
    // that are neither one to one, many to one nor many to many.
    std::unique_ptr<TObject> NewSourceAreaUIPackage(const TConvertTypeOptions& options) const;
    std::unique_ptr<TObject> NewDestAreaUIPackage(const TConvertTypeOptions& options) const;
    std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& options) const;
    std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& options) const;
    std::unique_ptr<TObject> NewExecuteUIPackage(const TConvertTypeOptions& options) const;
    std::unique_ptr<TObject> NewExcuteController(const TConvertTypeOptions& options) const;
    std::unique_ptr<TObject> NewItemMapUIPackage(const TConvertTypeOptions& options) const;
    // No object (and no error) for options of no shape.
    std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions& options) const;
    // Window-side creation by destination type.
    std::unique_ptr<TObject> NewPreviewUIPackage(const QString& destType) const;
    std::unique_ptr<TObject> NewPreviewController(const QString& destType) const;
    std::unique_ptr<TObject> NewFieldMapUIPackage(const QString& destType) const;

    // Creation per shape.
    std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& options) const;
    std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& options) const;
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options) const;

    // A session built from the options (which it then owns), with its kind's file setting.
    std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options);

private:
    QList<QPair<QString, QString>> FFileExtensions;
    QHash<QString, TSessionFileSetting> FSessionFileSettings;
    QHash<QString, TTypeStemList> FSourceClasses;
    QHash<QString, TTypeStemList> FDestClasses;
};

// The application's factory as a convert session factory; raises when the
// application has set none.
TConvertSessionObjectFactory& ConvertFactory();
