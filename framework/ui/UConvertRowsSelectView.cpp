/*
 * Connects the row selection controls to the change handling and shows the count and skip edits
 * only when they apply.
 */
#include "framework/ui/UConvertRowsSelectView.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "framework/ui/UConvertRowsSelectUIPackage.h"

// Copies the pointers, so the package must be bound before; it is not needed afterwards.
TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package)
    : cbbConvertRows(package.cbbConvertRows), edtConvertRows(package.edtConvertRows), edtSkipRows(package.edtSkipRows),
      lblSkipRows(package.lblSkipRows) {
    SetEvent(cbbConvertRows, QStringLiteral("OnChange"), [this](QObject* sender) {
        // Index 0 is the choice of all rows; -1, no selection, hides the edits as well.
        ShowWindowEdits(cbbConvertRows->currentIndex() > 0);
        DoChange(sender);
    });
    SetEvent(edtConvertRows, QStringLiteral("OnChange"), [this](QObject* sender) { DoChange(sender); });
    SetEvent(edtSkipRows, QStringLiteral("OnChange"), [this](QObject* sender) { DoChange(sender); });
    RegisterEvent(cbbConvertRows, QStringLiteral("OnChange"));
    RegisterEvent(edtConvertRows, QStringLiteral("OnChange"));
    DisableEvents();
    cbbConvertRows->setCurrentIndex(0);
    // Called directly, so the edits start hidden without relying on the handler above.
    ShowWindowEdits(false);
    EnableEvents();
}

void TConvertRowsSelectView::ShowWindowEdits(bool show) {
    edtConvertRows->setVisible(show);
    edtSkipRows->setVisible(show);
    lblSkipRows->setVisible(show);
}
