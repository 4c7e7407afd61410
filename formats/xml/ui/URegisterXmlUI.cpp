/*
 * Enters the XML packages and controllers in the type registry and the page forms in the form
 * registry, so that they can be created by name.
 */
#include "formats/xml/ui/URegisterXmlUI.h"

#include <memory>

#include "formats/xml/ui/UOpenXmlDlg.h"
#include "formats/xml/ui/USaveXmlDlg.h"
#include "formats/xml/ui/UXmlExportController.h"
#include "formats/xml/ui/UXmlExportUIPackage.h"
#include "formats/xml/ui/UXmlSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"

void RegisterXmlUI() {
    TRttiUtil::RegisterType<TXmlSourceUIPackage>();
    TRttiUtil::RegisterType<TXmlSourceController>();
    // Only a factory is stored, so no widget is built here; each call makes a new form that the
    // caller owns.
    TFormClasses::Register(QStringLiteral("TOpenXmlDlg"), [] { return std::make_unique<TOpenXmlDlg>(); });
    TRttiUtil::RegisterType<TXmlExportUIPackage>();
    TRttiUtil::RegisterType<TXmlExportController>();
    TFormClasses::Register(QStringLiteral("TSaveXmlDlg"), [] { return std::make_unique<TSaveXmlDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveXmlSetDlg"), [] { return std::make_unique<TSaveXmlSetDlg>(); });
}
