/*
 * Makes the Excel pages creatable by name: the UI packages and controllers go into the type
 * registry, the page forms into the form-class table.
 */
#include "formats/excel/ui/URegisterExcelUI.h"

#include <memory>

#include "formats/excel/ui/UExcelExportController.h"
#include "formats/excel/ui/UExcelPageAreas.h"
#include "formats/excel/ui/UExcelSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFolderPageAreas.h"
#include "framework/ui/UFormClasses.h"

void RegisterExcelUI() {
    TRttiUtil::RegisterType<TExcelSourceUIPackage>();
    TRttiUtil::RegisterType<TExcelSourceController>();
    TRttiUtil::RegisterType<TExcelExportUIPackage>();
    TRttiUtil::RegisterType<TExcelExportController>();
    // The text is the lookup key and must match the name callers ask for; each call of the factory
    // makes a new form.
    TFormClasses::Register(QStringLiteral("TOpenExcelDlg"), [] { return std::make_unique<TOpenExcelDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveExcelDlg"), [] { return std::make_unique<TSaveExcelDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveExcelSetDlg"), [] { return std::make_unique<TSaveExcelSetDlg>(); });
}
