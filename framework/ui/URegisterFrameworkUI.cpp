/*
 * Records how the framework's page bundles, controllers, wizards and forms are made, each under a
 * name, so that other code can create them from a string without knowing the class.
 * RegisterFrameworkUI is the only entry and has to run before the first of these names is looked
 * up. The creator functions are only stored here; their objects are built later, on request.
 * Classes go to one of three registries: TRttiUtil for those registered by type alone,
 * TConvertSessionObjectFactory for those that need arguments, and TFormClasses for forms.
 */
#include "framework/ui/URegisterFrameworkUI.h"

#include <memory>

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/ui/UBatchConvertUIPackage.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertSessionExecuteController.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UExcelFolderContainController.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UFileDestController.h"
#include "framework/ui/UFolderChoiceController.h"
#include "framework/ui/UFolderContainController.h"
#include "framework/ui/UFolderPageAreas.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UGridPreviewController.h"
#include "framework/ui/UItemMapColumns.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UNullItemMapUIPackage.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/USummaryDlg.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/U1ItemDestSetController.h"
#include "framework/ui/U1ItemSourceSetController.h"
#include "framework/ui/UNItemConvertSessionExecuteController.h"
#include "framework/ui/UNItemDestSetController.h"
#include "framework/ui/UNItemSourceSetController.h"
#include "framework/ui/UNItemWizards.h"
#include "framework/ui/UNToNItemMapController.h"
#include "framework/ui/UShowDataSourceController.h"
#include "framework/ui/UShowDataSourceUIPackage.h"

namespace {

// Makes the object and then runs AfterConstruction, when the whole object exists; a virtual call
// made inside a base constructor would not reach the final class. The result is handed over as a
// TObject that the caller owns, and if AfterConstruction throws, the object is freed on the way
// out.
template <class T, class... Args>
std::unique_ptr<TObject> Built(Args&&... args) {
    auto obj = std::make_unique<T>(std::forward<Args>(args)...);
    obj->AfterConstruction();
    return obj;
}

// The page bundles and controllers the session object factory makes for a
// conversion's shape.
void RegisterShapeClasses() {
    using F = TConvertSessionObjectFactory;
    // A window creator receives a type and a set name. Only the two NItemSourceSet entries pass
    // both on; the other window creators ignore the second argument but must still accept it to
    // fit the common signature.
    F::RegisterWindowCreator(QStringLiteral("NItemSourceSetUIPackage"), [](const QString& type, const QString& set) {
        return Built<TNItemSourceSetUIPackage>(type, set);
    });
    F::RegisterWindowCreator(QStringLiteral("NItemDestSetUIPackage"),
                             [](const QString& type, const QString&) { return Built<TNItemDestSetUIPackage>(type); });
    F::RegisterWindowCreator(QStringLiteral("1ItemSourceSetController"), [](const QString& type, const QString&) {
        return Built<T1ItemSourceSetController>(type);
    });
    F::RegisterWindowCreator(QStringLiteral("NItemSourceSetController"), [](const QString& type, const QString& set) {
        return Built<TNItemSourceSetController>(type, set);
    });
    F::RegisterWindowCreator(QStringLiteral("1ItemDestSetController"),
                             [](const QString& type, const QString&) { return Built<T1ItemDestSetController>(type); });
    F::RegisterWindowCreator(QStringLiteral("NItemDestSetController"),
                             [](const QString& type, const QString&) { return Built<TNItemDestSetController>(type); });
    // These three take no arguments from the conversion, so they are registered by type and need
    // no creator function.
    TRttiUtil::RegisterType<TNItemConvertExecuteUIPackage>();
    TRttiUtil::RegisterType<TNItemConvertSessionExecuteController>();
    TRttiUtil::RegisterType<TNullItemMapController>();
    // A shape creator receives the whole conversion options rather than a type name, and passes
    // them to the constructor.
    F::RegisterShapeCreator(QStringLiteral("NToNItemMapController"),
                            [](const TConvertTypeOptions& o) { return Built<TNToNItemMapController>(o); });
    // Direct creators return the object straight from make_unique. Unlike those that use Built,
    // they do not run AfterConstruction themselves, which matters when an entry is moved from one
    // kind to the other.
    F::RegisterDirectCreator(QStringLiteral("ShowDataSourceUIPackage"),
                             [](const QString& type) { return std::make_unique<TShowDataSourceUIPackage>(type); });
    F::RegisterDirectCreator(QStringLiteral("ShowDataSourceController"),
                             [](const QString& type) { return std::make_unique<TShowDataSourceController>(type); });
}

// The wizards of the three shapes and what each builds its pages with.
void RegisterWizardClasses() {
    using F = TConvertSessionObjectFactory;
    // The three wizards share one signature, so the shape name alone decides which class is made
    // from the same options.
    F::RegisterShapeCreator(QStringLiteral("1To1Wizard"),
                            [](const TConvertTypeOptions& o) { return Built<T1To1Wizard>(o); });
    F::RegisterShapeCreator(QStringLiteral("NTo1Wizard"),
                            [](const TConvertTypeOptions& o) { return Built<TNTo1Wizard>(o); });
    F::RegisterShapeCreator(QStringLiteral("NToNWizard"),
                            [](const TConvertTypeOptions& o) { return Built<TNToNWizard>(o); });
    // The package arrives as a plain TObject and is cast here, because the view configuration
    // needs a TConvertUIPackage; the factory's signature does not enforce that.
    F::RegisterViewConfigurationCreator([](TConvertSession* session, TObject* package) {
        return std::make_unique<TConvertSessionViewConfiguration>(
            session, CheckedCast<TConvertUIPackage>(package, QStringLiteral("TObject")));
    });
    RegisterFormCreator();
}

}  // namespace

// The quoted names are the lookup keys. Renaming a class does not change them, and a key that no
// longer matches its lookup shows up only at run time, not when compiling.
void RegisterFrameworkUI() {
    TRttiUtil::RegisterType<TPartUIPackage>();
    TRttiUtil::RegisterType<TFieldMapUIPackage>();
    TRttiUtil::RegisterType<TFileColumnMapController>();
    TRttiUtil::RegisterType<TNullFieldMapController>();
    TRttiUtil::RegisterType<TGridPreviewUIPackage>();
    TRttiUtil::RegisterType<TGridPreviewController>();
    // The null controller is registered like the real one, so a destination without a preview
    // still gets an object whose calls do nothing, and its users need no null check.
    TRttiUtil::RegisterType<TNullPreviewController>();
    // The destination file bundle and its controller are each built from the type name they are
    // asked for, so one entry serves every type passed in.
    TConvertSessionObjectFactory::RegisterDirectCreator(QStringLiteral("FileDestUIPackage"), [](const QString& type) {
        return std::make_unique<TFileDestUIPackage>(type);
    });
    TConvertSessionObjectFactory::RegisterDirectCreator(QStringLiteral("FileDestController"), [](const QString& type) {
        return std::make_unique<TFileDestController>(type);
    });
    // The folder choice pair takes no type and is registered by class, whereas the folder content
    // pair below needs the type name and so has creators. The Excel pair after it again takes
    // none.
    TRttiUtil::RegisterType<TFolderChoiceUIPackage>();
    TRttiUtil::RegisterType<TFolderChoiceController>();
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FolderContainUIPackage"),
        [](const QString& type) { return std::make_unique<TFolderContainUIPackage>(type); });
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FolderContainController"),
        [](const QString& type) { return std::make_unique<TFolderContainController>(type); });
    TRttiUtil::RegisterType<TExcelFolderContainUIPackage>();
    TRttiUtil::RegisterType<TExcelFolderContainController>();
    TRttiUtil::RegisterType<TItemMapUIPackage>();
    // Stands in for the item-map bundle where the pages have no such grid; its Bind does nothing,
    // so it can be called in the same way.
    TRttiUtil::RegisterType<TNullItemMapUIPackage>();
    // The options come as a plain pointer that is passed on to the package; the creator neither
    // copies nor frees them.
    TConvertSessionObjectFactory::RegisterUIPackageCreator(
        QStringLiteral("ConvertUIPackage"), [](TConvertTypeOptions* o) { return Built<TConvertUIPackage>(o); });
    TConvertSessionObjectFactory::RegisterUIPackageCreator(
        QStringLiteral("BatchConvertUIPackage"),
        [](TConvertTypeOptions* o) { return Built<TBatchConvertUIPackage>(o); });
    TRttiUtil::RegisterType<TFileItemMapSourceColumnController>();
    TRttiUtil::RegisterType<TFileItemMapDestColumnController>();
    TRttiUtil::RegisterType<TNullItemMapFieldsConfigColumnController>();
    TRttiUtil::RegisterType<TConvertExecuteUIPackage>();
    TRttiUtil::RegisterType<TConvertSessionExecuteController>();
    TRttiUtil::RegisterType<TLogonBatchFileCreator>();
    // Form keys are the full class names with the leading T, unlike the factory keys above, which
    // leave it out. A lookup has to use the spelling of the registry it asks.
    TFormClasses::Register(QStringLiteral("TSimpleSummaryDlg"), [] { return std::make_unique<TSimpleSummaryDlg>(); });
    TFormClasses::Register(QStringLiteral("TPreviewSummaryDlg"), [] { return std::make_unique<TPreviewSummaryDlg>(); });
    TFormClasses::Register(QStringLiteral("TOutputDlg"), [] { return std::make_unique<TOutputDlg>(); });
    TFormClasses::Register(QStringLiteral("TOutputAllDlg"), [] { return std::make_unique<TOutputAllDlg>(); });
    // The only form registered with a further function: SetFolderFileMask is passed by address and
    // is not called at this point.
    TFormClasses::Register(
        QStringLiteral("TOpenFolderDlg"), [] { return std::make_unique<TOpenFolderDlg>(); }, &SetFolderFileMask);
    TRttiUtil::RegisterType<TSessionManager>();
    // The entries that depend on the conversion's shape are kept in two helpers, which this
    // function has to call, as they are not visible outside this source.
    RegisterShapeClasses();
    RegisterWizardClasses();
}
