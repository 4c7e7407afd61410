#include "framework/ui/UConvertUIPackage.h"

#include "common/src/base/UException.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UGridPreviewController.h"

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::AfterConstruction() {
    if (!FOptions->Is1To1())
        throw Exception(QStringLiteral("Conversions of many items have no pages yet"));
    TConvertSessionObjectFactory& factory = ConvertFactory();
    auto source = TRttiUtil::CheckedCast<TSourceUIPackage>(
        factory.NewSourceRoleObject(FOptions->SourceType, QStringLiteral("SourceUIPackage")));
    FSource = std::move(source);
    FDest = TRttiUtil::CheckedCast<TPartUIPackage>(
        factory.NewDestRoleObject(FOptions->DestType, QStringLiteral("DestUIPackage")));
    FItemMap = std::make_unique<TPartUIPackage>();
    FFieldMap = std::make_unique<TFieldMapUIPackage>();
    if (FOptions->DestType == QStringLiteral("Table"))
        FPreview = std::make_unique<TGridPreviewUIPackage>();
    else
        FPreview = std::make_unique<TPartUIPackage>();
    FRowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
    FExecute = std::make_unique<TConvertExecuteUIPackage>();
    FMisc = std::make_unique<TConvertMiscUIPackage>();
}

void TConvertUIPackage::Bind(QWidget* form) {
    for (TPartUIPackage* part : {FSource.get(), FDest.get(), FItemMap.get(), FFieldMap.get(), FPreview.get(),
                                 FRowsSelect.get(), FExecute.get(), FMisc.get()})
        part->Bind(form);
}
