/*
 * Makes and holds the area bundles that connect a conversion's controllers with the widgets of its
 * pages. AfterConstruction fills the parts, most of them from the object factory, so it has to run
 * before Bind; until then the part accessors give null. The options are held as a plain pointer
 * and are not freed here.
 */
#include "framework/ui/UConvertUIPackage.h"

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::AfterConstruction() {
    const TConvertSessionObjectFactory& factory = ConvertFactory();
    const TConvertTypeOptions& type = *FOptions;
    FSource = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewSourceAreaUIPackage(type));
    FDest = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewDestAreaUIPackage(type));
    FItemMap = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewItemMapUIPackage(type));
    // Field map and preview are made for the destination type alone, so the factory gets just
    // DestType for them, where the other factory calls get the whole options.
    FFieldMap = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewFieldMapUIPackage(type.DestType));
    FPreview = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewPreviewUIPackage(type.DestType));
    FRowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
    FExecute = TRttiUtil::CheckedCast<TPartUIPackage>(factory.NewExecuteUIPackage(type));
    FMisc = std::make_unique<TConvertMiscUIPackage>();
}

void TConvertUIPackage::Bind(QWidget* form) {
    for (TPartUIPackage* part : {FSource.get(), FDest.get(), FItemMap.get(), FFieldMap.get(), FPreview.get(),
                                 FRowsSelect.get(), FExecute.get(), FMisc.get()})
        part->Bind(form);
}
