#pragma once
#include <QStringList>

#include "framework/ui/UPreviewController.h"
#include "framework/ui/UUIPackage.h"

class QTableWidget;

// The preview grid of the summary page.
class TGridPreviewUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TGridPreviewUIPackage)
public:
    void Bind(QWidget* form) override;
    QTableWidget* grdPreview = nullptr;
};

// The sampled source records under the destination column names; column 0
// numbers the rows, a column that is not selected gets width 0.
class TGridPreviewController : public TPreviewController {
    QUORLANE_CLASS(TGridPreviewController)
public:
    static constexpr int MaxAutoWidth = 200;

    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void ShowColumn(int column) override;
    void SourceChanged() override { ShowRows(); }
    void FieldMapChanged() override;

    void ResetGrid();
    void ShowRows();
    void ShowHeader();
    void HideUnselected();
    void AutoWidth(int column, const QString& text);
    QTableWidget* Grid() const { return FGrid; }

private:
    void SetCell(int column, int row, const QString& text);
    QString Cell(int column, int row) const;
    QTableWidget* FGrid = nullptr;
    QStringList FHeaders;  // the header row's texts, kept while the grid shrinks
};
