/*
 * Builds the summary page from top to bottom in one constructor, which both page classes share;
 * they differ only in the preview widget they pass. ShowSummary fills the text later and must be
 * called again when the session changes.
 */
#include "framework/ui/USummaryDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "framework/model/UConvertSession.h"
#include "framework/ui/UPageAreas.h"

TSummaryDlg::TSummaryDlg(QWidget* preview) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* lbl1 = new QLabel(QStringLiteral("Summary"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    layout->addWidget(lbl1);
    memSummary = new QPlainTextEdit(this);
    memSummary->setObjectName(QStringLiteral("memSummary"));
    memSummary->setReadOnly(true);
    layout->addWidget(memSummary, 1);
    if (preview) {
        auto* label2 = new QLabel(QStringLiteral("Preview"), this);
        label2->setObjectName(QStringLiteral("Label2"));
        layout->addWidget(label2);
        // The layout gives the parentless preview this page as its parent, which then deletes it.
        // Equal stretch of 1 shares spare height between summary and preview.
        layout->addWidget(preview, 1);
    }
    RowsArea = new TRowsSelectPageArea(this);
    MiscArea = new TMiscPageArea(this);
    layout->addWidget(RowsArea);
    layout->addWidget(MiscArea);
}

void TSummaryDlg::ShowSummary(const TConvertSession& session) {
    memSummary->setPlainText(session.GetItemDescription());
}

TPreviewSummaryDlg::TPreviewSummaryDlg() : TSummaryDlg(new TGridPreviewPageArea) {}
