/*
 * Builds the two XML destination pages by adding labelled rows to the shared form; Finish comes
 * after the last row.
 */
#include "formats/xml/ui/USaveXmlDlg.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
QComboBox* NodeTypeBox() {
    auto* box = new QComboBox;
    // The first text must equal the one TXmlWriter compares with, letter for letter; any other
    // text makes the writer produce attributes.
    box->addItems({QStringLiteral("Child Element"), QStringLiteral("Attribute")});
    return box;
}
}  // namespace

TSaveXmlDlg::TSaveXmlDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveXmlDlg"), false, QStringLiteral("xml"),
                    QStringLiteral("XML files (*.xml)|*.xml"), parent) {
    AddRow(QStringLiteral("Root Name:"), Named(new QLineEdit, "edtRootName"), "lblRootName");
    // Controls get fixed object names, so they can be found by name.
    AddRow(QStringLiteral("Record Name:"), Named(new QLineEdit, "edtRecordName"), "Label1");
    AddRow(QStringLiteral("Node Type:"), Named(NodeTypeBox(), "cbbFieldNodeType"), "lblFieldNodeType");
    Finish();
}

TSaveXmlSetDlg::TSaveXmlSetDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveXmlSetDlg"), true, QString(), QString(), parent) {
    AddRow(QStringLiteral("Node Type:"), Named(NodeTypeBox(), "cbbFieldNodeType"), "lblFieldNodeType");
    Finish();
}
