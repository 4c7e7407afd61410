/*
 * Builds the JSON open page by adding to the tree page form what JSON needs: highlighting of the
 * text and a choice of how array data is read. The base constructor runs first, so the settings
 * grid and the record-on list it is placed beside are already there.
 */
#include "formats/json/ui/UOpenJsonDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "formats/json/ui/UJsonHighlighter.h"

TOpenJsonDlg::TOpenJsonDlg(QWidget* parent)
    : TTreeSourcePageForm(QStringLiteral("OpenJsonDlg"), QStringLiteral("Wizard Dlg"),
                          QStringLiteral("Open a JSON file"),
                          QStringLiteral("JSON files (*.json)|*.json|JSON Lines files (*.jsonl)|*.jsonl|"
                                         "Data files (*.dat)|*.dat|All files (*.*)|*"),
                          3, parent) {
    new TJsonHighlighter(Text()->document());
    Settings()->addWidget(NewNamedControl<QLabel>(Lower(), "lblArrayData", QStringLiteral("Array Data")), 1, 4);
    // The object name is what ties this list to the page's bundle, so the two must change
    // together.
    auto* arrays = NewNamedControl<QComboBox>(Lower(), "cbbArrayDataMode");
    arrays->addItems({QStringLiteral("Use First Item"), QStringLiteral("Flat Array Items")});
    Settings()->addWidget(arrays, 1, 5);
    // In the tab order after the record-on choice, as in the row.
    setTabOrder(findChild<QComboBox*>(QStringLiteral("cbbRecordOn")), arrays);
}
