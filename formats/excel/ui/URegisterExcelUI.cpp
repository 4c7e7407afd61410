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
    TFormClasses::Register(QStringLiteral("TOpenExcelDlg"), [] { return std::make_unique<TExcelSourcePageArea>(); });
    TFormClasses::Register(QStringLiteral("TSaveExcelDlg"), [] { return std::make_unique<TExcelDestPageArea>(); });
    TFormClasses::Register(QStringLiteral("TSaveExcelSetDlg"),
                           [] { return std::make_unique<TDestSetPageArea>(QStringLiteral("Excel")); });
}
