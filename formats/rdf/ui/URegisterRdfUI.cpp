/*
 * Registers two types with TRttiUtil and, under the string "TOpenRdfDlg", a factory with
 * TFormClasses that builds a new dialog per call.
 */
#include "formats/rdf/ui/URegisterRdfUI.h"

#include <memory>

#include "formats/rdf/ui/UOpenRdfDlg.h"
#include "formats/rdf/ui/URdfSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"

void RegisterRdfUI() {
    TRttiUtil::RegisterType<TRdfSourceUIPackage>();
    TRttiUtil::RegisterType<TRdfSourceController>();
    TFormClasses::Register(QStringLiteral("TOpenRdfDlg"), [] { return std::make_unique<TOpenRdfDlg>(); });
}
