/*
 * Builds the XML source page from the shared tree page form, giving it its titles and file filter
 * and its text a highlighter.
 */
#include "formats/xml/ui/UOpenXmlDlg.h"

#include <QPlainTextEdit>

#include "formats/xml/ui/UXmlHighlighter.h"

TOpenXmlDlg::TOpenXmlDlg(QWidget* parent)
    : TTreeSourcePageForm(
          QStringLiteral("OpenXmlDlg"), QStringLiteral("Open a XML file"), QStringLiteral("Open a XML file"),
          QStringLiteral("XML format files (*.xml;*.rdf;*.owl)|*.xml;*.rdf;*.owl|All files (*.*)|*"), 1, parent) {
    new TXmlHighlighter(Text()->document());
}
