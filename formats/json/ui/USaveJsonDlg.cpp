/*
 * Builds the two JSON save pages, for a single file and for a set of files. Both take the layout
 * row from FormatRow and differ in whether the array name can be edited. Each constructor adds its
 * row before calling Finish.
 */
#include "formats/json/ui/USaveJsonDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {
// The layout list with the array name beside it.
QWidget* FormatRow(QWidget* form, bool nameEnabled) {
    auto* row = new QWidget(form);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* format = new QComboBox(row);
    format->setObjectName(QStringLiteral("cbbJsonFormat"));
    format->addItems({QStringLiteral("Array With Name"), QStringLiteral("Array Without Name"),
                      QStringLiteral("MongoDB Export Format"), QStringLiteral("JSON Lines"),
                      QStringLiteral("One By One")});
    auto* name = new QLineEdit(row);
    name->setObjectName(QStringLiteral("edtArrayName"));
    name->setPlaceholderText(QStringLiteral("Array Name"));
    // The edit is created in both cases, so a lookup of edtArrayName finds it on either page.
    name->setEnabled(nameEnabled);
    name->setVisible(nameEnabled);
    // Equal stretch halves the row; with the edit hidden, the list takes the full width.
    layout->addWidget(format, 1);
    layout->addWidget(name, 1);
    return row;
}
}  // namespace

TSaveJsonDlg::TSaveJsonDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveJsonDlg"), false, QStringLiteral("json"),
                    QStringLiteral("Json files (*.json)|*.json"), parent) {
    AddRow(QStringLiteral("JSON Format:"), FormatRow(this, true), "lblJsonFormat");
    Finish();
}

TSaveJsonSetDlg::TSaveJsonSetDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveJsonSetDlg"), true, QString(), QString(), parent) {
    AddRow(QStringLiteral("JSON Format:"), FormatRow(this, false), "lblJsonFormat");
    Finish();
}
