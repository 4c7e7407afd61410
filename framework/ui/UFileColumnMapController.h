#pragma once
#include "framework/ui/UFieldMapController.h"
#include "framework/ui/UFieldMapView.h"

// The field map grid of file destinations: "Not A Date" heads the date
// formats; a sixth column, when the grid has one, holds the numeric flag.
class TFileColumnMapView : public TFieldMapView {
    QUORLANE_CLASS(TFileColumnMapView)
public:
    using TFieldMapView::TFieldMapView;
    void DateFormatsSet() override;
    QString GetDestName(int row) const override { return CellText(row, ColDest); }
    void SetDestName(int row, const QString& name) override { SetCellText(row, ColDest, name); }
    bool GetRowFlag(int row) const override;
    void SetRowFlag(int row, bool flag) override;
    bool HasRowFlag() const override;
};

// The field map of every file destination: one row per source column.
class TFileColumnMapController : public TFieldMapController {
    QUORLANE_CLASS(TFileColumnMapController)
public:
    void InitUI(TPartUIPackage* package) override;
    bool DoValidate() override;
    QString MatchDateFormat(const QString& columnName, int column) override;
    void FillRows() override;
    void AfterFillRows() override {}
    void RowsFilledBySession() override;
    void SetDestOptions(TDestOptions* options) override;
    void SourceSetChanged(QObject* sender) override;
    void DestSetChanged(QObject* sender) override;

    void PrepareView();
    void RematchDateFormats();
    // A SQL destination gets "_" for ".", ":", "\" and "/".
    QString CleanColumnName(const QString& name) const;
    // What a refill could not keep of the user's settings since the last call:
    // one text per source column that is gone.
    QStringList TakeResetNotes() override;

private:
    // One row of the grid: as filled, or as the user left it.
    struct TRowState {
        QString Source;
        bool Checked = true;
        QString Dest;
        QString DateFormat;
        QString NullIf;
        bool Flag = false;
    };
    TRowState RowState(int row) const;
    // The rows as the last fill proposed them; a row that differs now holds
    // settings of the user.
    QList<TRowState> FFilled;
    QStringList FResetNotes;
};
