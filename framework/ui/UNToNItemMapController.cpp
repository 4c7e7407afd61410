/*
 * Runs the item map of a many-to-many conversion by splitting the grid among three column
 * controllers for source item, destination item and fields. AfterConstruction makes them through
 * the factory, and options, the UI package and change notices are then handed on to them. All
 * three share one options model and one UI package.
 */
#include "framework/ui/UNToNItemMapController.h"

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "framework/ui/UItemMapColumns.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UUIUtil.h"

// Only the address is kept, and AfterConstruction reads the types through it, so the options have
// to live at least that long.
TNToNItemMapController::TNToNItemMapController(const TConvertTypeOptions& options) : FTypeOptions(&options) {}

// The base's list is emptied while the column controllers still exist; the unique_ptr members free
// them right afterwards.
TNToNItemMapController::~TNToNItemMapController() { FSubControllers.clear(); }

void TNToNItemMapController::AfterConstruction() {
    const TConvertSessionObjectFactory& factory = ConvertFactory();
    FSourceColumn = TRttiUtil::CheckedCast<TItemMapSourceColumnController>(
        factory.NewItemMapSourceColumnController(FTypeOptions->SourceType));
    FDestColumn = TRttiUtil::CheckedCast<TItemMapDestColumnController>(
        factory.NewItemMapDestColumnController(FTypeOptions->DestType));
    // Chosen by destination type, like the destination column, not by source type.
    FFieldsColumn = TRttiUtil::CheckedCast<TItemMapFieldsConfigColumnController>(
        factory.NewItemMapFieldsConfigColumnController(FTypeOptions->DestType));
    FSubControllers.append(FSourceColumn.get());
    FSubControllers.append(FDestColumn.get());
    FSubControllers.append(FFieldsColumn.get());
}

void TNToNItemMapController::SetOptions(TDataConvertModel* options) {
    TItemMapController::SetOptions(options);
    DeclaredCast<TNToNItemMapOptions>(options, QStringLiteral("TDataConvertModel"));
    FSourceColumn->SetOptions(options);
    FDestColumn->SetOptions(options);
    FFieldsColumn->SetOptions(options);
}

void TNToNItemMapController::InitUIForSubControllers() {
    FBundle = DeclaredCast<TItemMapUIPackage>(Package(), QStringLiteral("TPartUIPackage"));
    FSourceColumn->Init(FBundle);
    FDestColumn->Init(FBundle);
    FFieldsColumn->Init(FBundle);
    TItemMapColumnConfig& config = FBundle->ColumnConfig();
    // Tells the package which grid column plays which role, using the column numbers that the
    // destination column controller defines.
    config.SourceColumn = TItemMapDestColumnController::SourceItemColumn;
    config.StateColumn = TItemMapDestColumnController::ResultColumn;
    config.ConvertedColumn = TItemMapDestColumnController::RowsColumn;
    config.DestColumn = TItemMapDestColumnController::DestItemColumn;
}

// A new source set affects all three columns, with the fields refreshed last.
void TNToNItemMapController::SourceSetChanged(QObject* sender) {
    FSourceColumn->RefreshItems();
    FDestColumn->SourceSetChanged(sender);
    FFieldsColumn->RefreshFields();
}

// The source items do not depend on the destination, so that column is left alone.
void TNToNItemMapController::DestSetChanged(QObject* sender) {
    FDestColumn->DestSetChanged(sender);
    FFieldsColumn->RefreshFields();
}

void TNToNItemMapController::AfterRun() { FDestColumn->AfterRun(); }

QStringList TNToNItemMapController::TakeResetNotes() { return FSourceColumn->TakeResetNotes(); }
