/*
 * Registers the page's widget bundle and controller as types, and its form under the name
 * "TOpenIniDlg", with a function that builds a new form on each call.
 */
#include "formats/ini/ui/URegisterIniUI.h"

#include <memory>

#include "formats/ini/ui/UIniPageAreas.h"
#include "formats/ini/ui/UIniSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"

void RegisterIniUI() {
    TRttiUtil::RegisterType<TIniSourceUIPackage>();
    TRttiUtil::RegisterType<TIniSourceController>();
    TFormClasses::Register(QStringLiteral("TOpenIniDlg"), [] { return std::make_unique<TOpenIniDlg>(); });
}
