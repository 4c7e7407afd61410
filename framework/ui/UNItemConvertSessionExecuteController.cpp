/*
 * Gives the session executor a batch outputer that suits the page: one writing into the item grid,
 * or one driving progress controls. InitUI picks and installs it, this controller owns it, and the
 * destructor withdraws it.
 */
#include "framework/ui/UNItemConvertSessionExecuteController.h"

#include "framework/app/UConvertSessionExecutor.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UBatchOutputers.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UUIUtil.h"

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() {
    // Detached before it is freed, so the executor is not left with a pointer to a dead outputer.
    Executor().SetBatchOutputer(nullptr);
    FBatchOutputer.reset();
}

void TNItemConvertSessionExecuteController::InitUI(TPartUIPackage* package) {
    if (auto* bundle = DeclaredCast<TNItemConvertExecuteUIPackage>(package, QStringLiteral("TPartUIPackage")))
        CreateBatchOutputer(*bundle);
    Executor().SetBatchOutputer(BatchOutputer());
    TConvertSessionExecuteController::InitUI(package);
}

void TNItemConvertSessionExecuteController::CreateBatchOutputer(TNItemConvertExecuteUIPackage& bundle) {
    if (bundle.UsesGrid()) {
        auto grid = std::make_unique<TGridBatchOutputer>();
        // Without a column config the outputer keeps the columns it was made with.
        if (const TItemMapColumnConfig* config = bundle.GridPart().ColumnConfig)
            grid->SetColumns(*config);
        grid->SetGrid(bundle.GridPart().grdTables);
        FBatchOutputer = std::move(grid);
        return;
    }
    auto progress = std::make_unique<TProgressBatchOutputer>();
    const TConvertTypeOptions* type = CurrentConvertTypeOptions();
    const TProgressBatchOutputUIPackage& part = bundle.ProgressPart();
    // The items' name follows the source type; with no type options, an empty type is looked up
    // instead.
    progress->SetControls(part.pbBatch, part.lblBatchMessage, part.lblBatchNotify, part.lblBatchPercent,
                          TConvertSessionObjectFactory::GetSetItemsName(type ? type->SourceType : QString()));
    FBatchOutputer = std::move(progress);
}
