/*
 * Looks up the widgets of a field map grid by name in a form and keeps the pointers; only the
 * map-columns check box may be missing.
 */
#include "framework/ui/UFieldMapUIPackage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

void TFieldMapUIPackage::Bind(QWidget* form) {
    cbMapColumns = FindOptional<QCheckBox>(form, QStringLiteral("cbMapColumns"));
    grdFields = FindRequired<QTableWidget>(form, QStringLiteral("grdFields"));
    btnSelectAll = FindRequired<QPushButton>(form, QStringLiteral("btnSelectAll"));
    btnSelectNone = FindRequired<QPushButton>(form, QStringLiteral("btnSelectNone"));
}
