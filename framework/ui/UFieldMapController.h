#pragma once
#include <QString>
#include <QStringList>

#include "framework/ui/UDataConvertController.h"

class TDestOptions;
class TFieldMapView;
class TSourceOptions;

// Moves the field map between the grid and the source selection and the
// destination fields.
class TFieldMapController : public TDataConvertController {
    QUORLANE_CLASS(TFieldMapController)
public:
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

    // The matcher's date format for a source column, from the sample.
    virtual QString MatchDateFormat(const QString& columnName, int column);
    virtual void FillRows() = 0;
    virtual void AfterFillRows() = 0;
    // The rows show a session without Fields in place of the proposals: a
    // refill takes them as filled, not as settings of the user.
    virtual void RowsFilledBySession() {}
    virtual void SetDestOptions(TDestOptions* options);
    virtual void SourceSetChanged(QObject* sender) = 0;
    virtual void DestSetChanged(QObject* sender) = 0;
    // What a change of the source reset of the user's settings since the last
    // call, one text each; none by default.
    virtual QStringList TakeResetNotes() { return {}; }

    void SetSourceOptions(TSourceOptions* options) { FSourceOptions = options; }
    void FillDateFormat(const QString& columnName, int row);
    void FillNumericFlag(const QString& columnName, int row);
    void RefreshDateFormatChoices();

    TFieldMapView* FieldMapView() const { return FFieldMapView; }
    TSourceOptions* SourceOptions() const { return FSourceOptions; }
    TDestOptions* DestOptions() const { return FDestOptions; }

protected:
    void SetFieldMapView(std::unique_ptr<TFieldMapView> view);
    bool DateMatchingOn() const;
    // Whether the sample reads the source column as numbers (the flag's proposal).
    bool SampleIsNumeric(int column) const;
    // The checked rows in the order to save them: the chosen columns in the
    // session's output order (a column that moved found by its name), then
    // the rows checked since, in row order.
    QList<int> RowsInOutputOrder() const;
    int RowOfChosenColumn(int column, const QString& name, const QList<int>& free) const;

    TFieldMapView* FFieldMapView = nullptr;
    TSourceOptions* FSourceOptions = nullptr;
    TDestOptions* FDestOptions = nullptr;

private:
    // The chosen columns as the session last loaded gave them, in output
    // order: the source column and the name it was chosen by.
    struct TChosenColumn {
        int Column = -1;
        QString Name;
    };
    QList<TChosenColumn> FOutputOrder;
    // One row of the grid as the page shows it.
    struct TGridRow {
        bool Checked = false;
        QString Dest, DateFormat, NullIf;
        bool Flag = false;
        bool operator==(const TGridRow&) const = default;
    };
    QList<TGridRow> GridRows() const;
    // The grid as a session without Fields filled it; while the grid is so,
    // saving leaves the session's map as the session holds it.
    QList<TGridRow> FSessionGrid;
    bool FSessionHasNoFields = false;
};

// The field map of destinations that map nothing.
class TNullFieldMapController : public TFieldMapController {
    QUORLANE_CLASS(TNullFieldMapController)
public:
    void DoSaveSessionOptions() override {}
    void DoLoadSessionOptions() override {}
    void FillRows() override {}
    void AfterFillRows() override {}
    void SourceSetChanged(QObject*) override {}
    void DestSetChanged(QObject*) override {}
};
