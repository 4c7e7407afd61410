#include "framework/ui/URegisterFrameworkUI.h"

#include <memory>

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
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
#include "framework/ui/USessionManager.h"

void RegisterFrameworkUI() {
    TRttiUtil::RegisterType<TPartUIPackage>();
    TRttiUtil::RegisterType<TFieldMapUIPackage>();
    TRttiUtil::RegisterType<TFileColumnMapController>();
    TRttiUtil::RegisterType<TNullFieldMapController>();
    TRttiUtil::RegisterType<TGridPreviewUIPackage>();
    TRttiUtil::RegisterType<TGridPreviewController>();
    TRttiUtil::RegisterType<TNullPreviewController>();
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FileDestUIPackage"),
        [](const QString& type) { return std::make_unique<TFileDestUIPackage>(type); });
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FileDestController"),
        [](const QString& type) { return std::make_unique<TFileDestController>(type); });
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
    TRttiUtil::RegisterType<TFileItemMapSourceColumnController>();
    TRttiUtil::RegisterType<TFileItemMapDestColumnController>();
    TRttiUtil::RegisterType<TNullItemMapFieldsConfigColumnController>();
    TRttiUtil::RegisterType<TConvertExecuteUIPackage>();
    TRttiUtil::RegisterType<TConvertSessionExecuteController>();
    TRttiUtil::RegisterType<TLogonBatchFileCreator>();
    TFormClasses::Register(
        QStringLiteral("TOpenFolderDlg"), [] { return std::make_unique<TOpenFolderPageArea>(); }, &SetFolderFileMask);
    TRttiUtil::RegisterType<TSessionManager>();
}
