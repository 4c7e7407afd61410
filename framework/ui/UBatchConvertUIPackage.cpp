/*
 * Connects two parts of the batch conversion window, so that the execute part uses the item map's
 * own column settings.
 */
#include "framework/ui/UBatchConvertUIPackage.h"

#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UUIUtil.h"

void TBatchConvertUIPackage::AfterConstruction() {
    TConvertUIPackage::AfterConstruction();
    auto* execute = DeclaredCast<TNItemConvertExecuteUIPackage>(ExecutePart(), QStringLiteral("TPartUIPackage"));
    auto* itemMap = DeclaredCast<TItemMapUIPackage>(ItemMapPart(), QStringLiteral("TPartUIPackage"));
    // A pointer, not a copy: the item-map part has to live as long as the execute part uses it.
    execute->GridPart().ColumnConfig = &itemMap->ColumnConfig();
}
