/*
 * Registers two classes through TRttiUtil and two page forms through TFormClasses, each form under
 * a string name with a factory.
 */
#include "formats/html/ui/URegisterHtmlUI.h"

#include <memory>

#include "formats/html/ui/UHtmlExportController.h"
#include "formats/html/ui/UHtmlExportUIPackage.h"
#include "formats/html/ui/USaveHtmlDlg.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"

void RegisterHtmlUI() {
    TRttiUtil::RegisterType<THtmlExportUIPackage>();
    TRttiUtil::RegisterType<THtmlExportController>();
    // Created without a parent, so the returned unique_ptr is the form's only owner.
    TFormClasses::Register(QStringLiteral("TSaveHtmlDlg"), [] { return std::make_unique<TSaveHtmlDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveFileSetDlg"), [] { return std::make_unique<TSaveFileSetDlg>(); });
}
