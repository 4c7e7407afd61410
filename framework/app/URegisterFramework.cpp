/*
 * Enters types in two registries. TRttiUtil takes a type by its template argument alone, while
 * TConvertSessionObjectFactory takes a name and a lambda that makes the object on request.
 */
#include "framework/app/URegisterFramework.h"

#include <memory>

#include "framework/app/UConvertItem.h"
#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFolderChoiceOptions.h"
#include "framework/model/UFolderContainOptions.h"

void RegisterFramework() {
    TRttiUtil::RegisterType<TFolderChoiceOptions>();
    // The lambda hands the requested type string on to the constructor, which is why this type is
    // not registered by template argument.
    TConvertSessionObjectFactory::RegisterDirectCreator(QStringLiteral("FileDestOptions"), [](const QString& type) {
        return std::make_unique<TFileDestOptions>(type);
    });
    TRttiUtil::RegisterType<TExcelFolderContainOptions>();
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FolderContainOptions"),
        [](const QString& type) { return std::make_unique<TFolderContainOptions>(type); });
    TRttiUtil::RegisterType<TConvertItem>();
    TRttiUtil::RegisterType<TConvertSessionExecutor>();
}
