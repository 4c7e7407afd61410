/*
 * Looks up the XML page's controls by object name in a form; the two name edits may stay null when
 * the form lacks them.
 */
#include "formats/xml/ui/UXmlExportUIPackage.h"

#include <QComboBox>
#include <QLineEdit>

#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

void TXmlExportUIPackage::Bind(QWidget* form) {
    cbbFieldNodeType = FindRequired<QComboBox>(form, QStringLiteral("cbbFieldNodeType"));
    edtRootName = FindOptional<QLineEdit>(form, QStringLiteral("edtRootName"));
    edtRecordName = FindOptional<QLineEdit>(form, QStringLiteral("edtRecordName"));
}
