/*
 * Makes the JSON pages known to the framework by entering bundles and controllers with the type
 * registry and forms with the form registry. It has to run before a JSON page is asked for by
 * name.
 */
#include "formats/json/ui/URegisterJsonUI.h"

#include <memory>

#include "formats/json/ui/UJsonExportController.h"
#include "formats/json/ui/UJsonExportUIPackage.h"
#include "formats/json/ui/UJsonSourceController.h"
#include "formats/json/ui/UOpenJsonDlg.h"
#include "formats/json/ui/USaveJsonDlg.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"

void RegisterJsonUI() {
    TRttiUtil::RegisterType<TJsonSourceUIPackage>();
    TRttiUtil::RegisterType<TJsonSourceController>();
    // The form registry holds a factory, so no widget is built at registration.
    TFormClasses::Register(QStringLiteral("TOpenJsonDlg"), [] { return std::make_unique<TOpenJsonDlg>(); });
    TRttiUtil::RegisterType<TJsonExportUIPackage>();
    TRttiUtil::RegisterType<TJsonExportController>();
    TFormClasses::Register(QStringLiteral("TSaveJsonDlg"), [] { return std::make_unique<TSaveJsonDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveJsonSetDlg"), [] { return std::make_unique<TSaveJsonSetDlg>(); });
}
