/*
 * Finds the layout combo box and the array name edit in the form by their names.
 */
#include "formats/json/ui/UJsonExportUIPackage.h"

#include <QComboBox>
#include <QLineEdit>

#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

void TJsonExportUIPackage::Bind(QWidget* form) {
    cbbJsonFormat = FindRequired<QComboBox>(form, QStringLiteral("cbbJsonFormat"));
    edtArrayName = FindRequired<QLineEdit>(form, QStringLiteral("edtArrayName"));
}
