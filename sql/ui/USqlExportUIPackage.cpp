/*
 * Finds the SQL controls by object name and keeps plain pointers to them, which stay valid only
 * while the form lives. An absent optional control leaves a null pointer, which the view tests
 * before each use.
 */
#include "sql/ui/USqlExportUIPackage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

void TSqlExportUIPackage::Bind(QWidget* form) {
    cbbDBType = FindRequired<QComboBox>(form, QStringLiteral("cbbDBType"));
    edtTable = FindOptional<QLineEdit>(form, QStringLiteral("edtTable"));
    cbbMode = FindOptional<QComboBox>(form, QStringLiteral("cbbMode"));
    lblUpdateKey = FindOptional<QLabel>(form, QStringLiteral("lblUpdateKey"));
    edtUpdateKey = FindOptional<QLineEdit>(form, QStringLiteral("edtUpdateKey"));
    cbbUpdateKey = FindOptional<QComboBox>(form, QStringLiteral("cbbUpdateKey"));
    grdFields = FindOptional<QTableWidget>(form, QStringLiteral("grdFields"));
}
