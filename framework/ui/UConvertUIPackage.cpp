#include "framework/ui/UConvertUIPackage.h"

#include "common/src/base/UException.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UGridPreviewController.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UNItemDestSetController.h"
#include "framework/ui/UNItemSourceSetController.h"

TConvertUIPackage::~TConvertUIPackage() = default;

namespace {
QString BaseType(const QString& type) { return type.endsWith(QStringLiteral("Set")) ? type.chopped(3) : type; }

template <class T>
std::unique_ptr<TPartUIPackage> Built(std::unique_ptr<T> package) {
    package->AfterConstruction();
    return package;
}
}  // namespace

void TConvertUIPackage::AfterConstruction() {
    TConvertSessionObjectFactory& factory = ConvertFactory();
    const bool nToN = FOptions->IsNToN();
    if (FOptions->Is1To1()) {
        FSource = TRttiUtil::CheckedCast<TSourceUIPackage>(
            factory.NewSourceRoleObject(FOptions->SourceType, QStringLiteral("SourceUIPackage")));
    } else if (FOptions->IsNTo1() || nToN) {
        FSource = Built(std::make_unique<TNItemSourceSetUIPackage>(
            BaseType(FOptions->SourceType), nToN ? QStringLiteral("SetTypeNToN") : QStringLiteral("SetTypeNTo1")));
    } else {
        throw Exception(QStringLiteral("No pages for the conversion ") + FOptions->Describe());
    }
    if (nToN)
        FDest = Built(std::make_unique<TNItemDestSetUIPackage>(BaseType(FOptions->DestType)));
    else
        FDest = TRttiUtil::CheckedCast<TPartUIPackage>(
            factory.NewDestRoleObject(FOptions->DestType, QStringLiteral("DestUIPackage")));
    auto itemMap = std::make_unique<TItemMapUIPackage>();
    TItemMapColumnConfig* columns = &itemMap->ColumnConfig();
    if (nToN)
        FItemMap = std::move(itemMap);
    else
        FItemMap = std::make_unique<TPartUIPackage>();
    FFieldMap = std::make_unique<TFieldMapUIPackage>();
    if (FOptions->DestType == QStringLiteral("Table"))
        FPreview = std::make_unique<TGridPreviewUIPackage>();
    else
        FPreview = std::make_unique<TPartUIPackage>();
    FRowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
    if (FOptions->Is1To1()) {
        FExecute = std::make_unique<TConvertExecuteUIPackage>();
    } else {
        auto execute = std::make_unique<TNItemConvertExecuteUIPackage>();
        // Many-to-many results go into the "Map Items" grid's columns.
        if (nToN)
            execute->GridPart().ColumnConfig = columns;
        FExecute = std::move(execute);
    }
    FMisc = std::make_unique<TConvertMiscUIPackage>();
}

void TConvertUIPackage::Bind(QWidget* form) {
    for (TPartUIPackage* part : {FSource.get(), FDest.get(), FItemMap.get(), FFieldMap.get(), FPreview.get(),
                                 FRowsSelect.get(), FExecute.get(), FMisc.get()})
        part->Bind(form);
}
