/*
 * Makes the delimited-text pages known to the program: the bundles and controllers through the
 * type registry, the three forms by name with a pair of callbacks, one that creates the form and
 * one that hands it a file type.
 */
#include "formats/txt/ui/URegisterTxtUI.h"

#include <memory>

#include "formats/txt/ui/UTxtExportController.h"
#include "formats/txt/ui/UTxtPageAreas.h"
#include "formats/txt/ui/UTxtSourceController.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFolderPageAreas.h"
#include "framework/ui/UFormClasses.h"

void RegisterTxtUI() {
    TRttiUtil::RegisterType<TTxtSourceUIPackage>();
    TRttiUtil::RegisterType<TTxtSourceController>();
    TRttiUtil::RegisterType<TTxtExportUIPackage>();
    TRttiUtil::RegisterType<TTxtExportController>();
    // The static_cast does not check the form: the second callback must only be given a form of
    // the class its own first callback creates.
    TFormClasses::Register(
        QStringLiteral("TOpenTxtDlg"), [] { return std::make_unique<TOpenTxtDlg>(); },
        [](QWidget& form, const QString& type) { static_cast<TOpenTxtDlg&>(form).SetFileType(type); });
    // This dialog needs a file type to be built at all, so it starts with "txt" until SetFileType
    // passes another.
    TFormClasses::Register(
        QStringLiteral("TSaveTxtDlg"), [] { return std::make_unique<TSaveTxtDlg>(nullptr, QStringLiteral("txt")); },
        [](QWidget& form, const QString& type) { static_cast<TSaveTxtDlg&>(form).SetFileType(type); });
    TFormClasses::Register(
        QStringLiteral("TSaveTxtSetDlg"), [] { return std::make_unique<TSaveTxtSetDlg>(); },
        [](QWidget& form, const QString& type) { static_cast<TSaveTxtSetDlg&>(form).SetFileType(type); });
}
