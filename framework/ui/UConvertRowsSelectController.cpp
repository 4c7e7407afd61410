/*
 * Carries the choice of rows to convert between the view's controls and the session options.
 * SetOptions and InitUI supply the two sides, and saving or loading does nothing until both are
 * there.
 */
#include "framework/ui/UConvertRowsSelectController.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UConvertRowsSelectView.h"
#include "framework/ui/UUIUtil.h"

void TConvertRowsSelectController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FRowsOptions = DeclaredCast<TConvertRowsSelectOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TConvertRowsSelectController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TConvertRowsSelectUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TConvertRowsSelectView>(*bundle);
    // Taken before the move, which leaves the local pointer empty. FRowsView does not own the
    // view.
    FRowsView = view.get();
    SetView(std::move(view));
}

void TConvertRowsSelectController::DoSaveSessionOptions() {
    if (!FRowsOptions || !FRowsView)
        return;
    FRowsOptions->LoadRowsType = FRowsView->cbbConvertRows->currentText();
    // With "All" the number in the hidden edit is ignored: 50 in the edit is stored as 0, but with
    // "Part" as 50.
    FRowsOptions->LoadRows =
        FRowsOptions->LoadRowsType != QStringLiteral("All") ? FRowsView->edtConvertRows->value() : 0;
    FRowsOptions->SkipRows = FRowsView->edtSkipRows->value();
}

void TConvertRowsSelectController::DoLoadSessionOptions() {
    if (!FRowsOptions || !FRowsView)
        return;
    // Must be paired with EnableEvents below; an early return between them would skip it.
    FRowsView->DisableEvents();
    // MatchFixedString ignores case, so a stored "part" finds "Part". An unknown text gives -1 and
    // leaves the selection alone.
    const int index = FRowsView->cbbConvertRows->findText(FRowsOptions->LoadRowsType, Qt::MatchFixedString);
    if (index >= 0) {
        FRowsView->cbbConvertRows->setCurrentIndex(index);
        if (FRowsOptions->LoadRowsType.compare(QStringLiteral("part"), Qt::CaseInsensitive) == 0)
            FRowsView->ShowWindowEdits(true);
    }
    FRowsView->edtConvertRows->setValue(FRowsOptions->LoadRows);
    FRowsView->edtSkipRows->setValue(FRowsOptions->SkipRows);
    FRowsView->EnableEvents();
}
