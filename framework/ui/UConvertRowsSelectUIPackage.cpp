/*
 * Looks up the controls for row selection, error limit and log file by object name and keeps
 * pointers to them for the controllers.
 */
#include "framework/ui/UConvertRowsSelectUIPackage.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

void TConvertRowsSelectUIPackage::Bind(QWidget* form) {
    cbbConvertRows = FindRequired<QComboBox>(form, QStringLiteral("cbbConvertRows"));
    edtConvertRows = FindRequired<QSpinBox>(form, QStringLiteral("edtConvertRows"));
    edtSkipRows = FindRequired<QSpinBox>(form, QStringLiteral("edtSkipRows"));
    lblSkipRows = FindRequired<QLabel>(form, QStringLiteral("lblSkipRows"));
}

void TConvertMiscUIPackage::Bind(QWidget* form) {
    edtErrorsToAllow = FindRequired<QSpinBox>(form, QStringLiteral("edtErrorsToAllow"));
    // The lookup goes by the base class QLineEdit, so a plain line edit of that name is found too;
    // the cast then gives null and the mistake is reported below.
    edtLogFile = dynamic_cast<TFileNameEdit*>(FindRequired<QLineEdit>(form, QStringLiteral("edtLogFile")));
    if (!edtLogFile)
        ThrowControlClass(FindRequiredComponent(form, QStringLiteral("edtLogFile")), "TFileNameEdit");
}
