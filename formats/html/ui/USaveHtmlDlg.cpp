/*
 * Both pages pass their differences to TDestPageForm, then call Finish().
 */
#include "formats/html/ui/USaveHtmlDlg.h"

TSaveHtmlDlg::TSaveHtmlDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveHtmlDlg"), false, QStringLiteral("html"),
                    QStringLiteral("HTML files (*.html;*.htm)|*.html;*.htm"), parent) {
    Finish();
}

// No file extension or filter applies to a folder, so both are empty.
TSaveFileSetDlg::TSaveFileSetDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveFileSetDlg"), true, QString(), QString(), parent) {
    Finish();
}
