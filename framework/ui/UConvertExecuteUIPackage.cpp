/*
 * Finds the controls of a convert page by object name and keeps plain pointers to them for the
 * controllers. Bind has to run before the pointers are used; until then they are null. The form
 * keeps its controls, the packages own just their sub-packages.
 */
#include "framework/ui/UConvertExecuteUIPackage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

// These strings must equal the object names that TConvertPage gives its controls, so a rename has
// to be made in both places.
void TOutputUIPackage::Bind(QWidget* form) {
    pbConvert = FindRequired<QProgressBar>(form, QStringLiteral("pbConvert"));
    lblMessage = FindRequired<QLabel>(form, QStringLiteral("lblMessage"));
    lblNotify = FindRequired<QLabel>(form, QStringLiteral("lblNotify"));
    lblPercent = FindRequired<QLabel>(form, QStringLiteral("lblPercent"));
    memOutput = FindRequired<QPlainTextEdit>(form, QStringLiteral("memOutput"));
}

TConvertExecuteUIPackage::TConvertExecuteUIPackage() : FOutput(std::make_unique<TOutputUIPackage>()) {}

TConvertExecuteUIPackage::~TConvertExecuteUIPackage() = default;

void TConvertExecuteUIPackage::Bind(QWidget* form) {
    FOutput->Bind(form);
    btnView = FindRequired<QPushButton>(form, QStringLiteral("btnView"));
}

void TConvertExecuteUIPackage::SetViewButtonCaption() {
    // Before Bind there is no button, and the call does nothing.
    if (btnView)
        btnView->setText(QStringLiteral("View Last"));
}

void TGridBatchOutputUIPackage::Bind(QWidget* form) {
    grdTables = FindRequired<QTableWidget>(form, QStringLiteral("grdTables"));
}

void TProgressBatchOutputUIPackage::Bind(QWidget* form) {
    pbBatch = FindRequired<QProgressBar>(form, QStringLiteral("pbBatch"));
    lblBatchMessage = FindRequired<QLabel>(form, QStringLiteral("lblBatchMessage"));
    lblBatchNotify = FindRequired<QLabel>(form, QStringLiteral("lblBatchNotify"));
    lblBatchPercent = FindRequired<QLabel>(form, QStringLiteral("lblBatchPercent"));
}

// Both parts exist from the start, so GridPart and ProgressPart can be called at any time, but
// Bind fills just one of them. Ask UsesGrid before using the pointers of either.
TNItemConvertExecuteUIPackage::TNItemConvertExecuteUIPackage()
    : FGrid(std::make_unique<TGridBatchOutputUIPackage>()),
      FProgress(std::make_unique<TProgressBatchOutputUIPackage>()) {}

TNItemConvertExecuteUIPackage::~TNItemConvertExecuteUIPackage() = default;

void TNItemConvertExecuteUIPackage::Bind(QWidget* form) {
    TConvertExecuteUIPackage::Bind(form);
    // The optional lookup makes the choice: a page without "grdTables" is not an error but one
    // with a batch bar.
    if (FindOptional<QTableWidget>(form, QStringLiteral("grdTables"))) {
        FGrid->Bind(form);
        FUsesGrid = true;
    } else {
        FProgress->Bind(form);
        FUsesGrid = false;
    }
}
