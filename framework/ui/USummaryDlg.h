#pragma once
#include <QWidget>

class QPlainTextEdit;
class TConvertSession;

// The summary page: the session's description ("Summary", memSummary) over the
// rows to convert and the misc choices; the preview page adds the preview grid.
// The wizard asks the factory for the page of the destination type by the kind
// "Summary" and binds the rows-select, misc and preview parts on it.
class TSummaryDlg : public QWidget {
public:
    // Shows the session's description.
    void ShowSummary(const TConvertSession& session);

    QPlainTextEdit* memSummary = nullptr;
    QWidget* RowsArea = nullptr;
    QWidget* MiscArea = nullptr;

protected:
    // The page; a preview area given goes between the description and the rows.
    explicit TSummaryDlg(QWidget* preview);
};

// The summary page of every file destination.
class TSimpleSummaryDlg : public TSummaryDlg {
public:
    TSimpleSummaryDlg() : TSummaryDlg(nullptr) {}
};

// The summary page with "Preview" and the preview grid grdPreview (destination type "Table").
class TPreviewSummaryDlg : public TSummaryDlg {
public:
    TPreviewSummaryDlg();
};
