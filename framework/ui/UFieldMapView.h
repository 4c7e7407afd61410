#pragma once
#include <QList>
#include <QPointer>
#include <QTableWidget>
#include <QStringList>

#include "framework/ui/UDataConvertView.h"

class TFieldMapUIPackage;
class QCheckBox;
class QPushButton;

// The field map grid: which source columns go to which destination names,
// with date format, NullIf text and numeric flag.
class TFieldMapView : public TDataConvertView {
    QUORLANE_CLASS(TFieldMapView)
public:
    enum { ColInclude = 0, ColSource = 1, ColDest = 2, ColDateFormat = 3, ColNullIf = 4, ColNumeric = 5 };

    explicit TFieldMapView(TFieldMapUIPackage& package);
    ~TFieldMapView() override;

    bool Validate() override;
    virtual void DateFormatsSet() {}
    virtual QString GetDestName(int row) const = 0;
    virtual void SetDestName(int row, const QString& name) = 0;
    virtual bool GetRowFlag(int row) const {
        (void)row;
        return false;
    }
    virtual void SetRowFlag(int row, bool flag) {
        (void)row;
        (void)flag;
    }
    // Whether the grid shows the numeric flag; none by default.
    virtual bool HasRowFlag() const { return false; }

    void SetDateFormats(const QStringList& formats);
    const QStringList& DateFormats() const { return FDateFormats; }
    void HideDateFormatColumn();
    void HideNullIfColumn();

    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    QString GetSourceName(int row) const;
    void SetSourceName(int row, const QString& name);
    QString GetDateFormat(int row) const;
    void SetDateFormat(int row, const QString& format);
    QString GetNullIf(int row) const;
    void SetNullIf(int row, const QString& text);
    int RowCount() const;
    void SetRowCount(int count);
    bool GetMapColumns() const;
    void SetMapColumns(bool flag);
    QList<int> GetSelectedRows() const;

    bool AllowEmptyDestNames = false;
    // True while the grid shows a session's own map that the page keeps as
    // the session holds it (no Fields): a run names its columns, so the
    // names are not checked as those of a map made on the page.
    std::function<bool()> KeepsSessionMap;
    QTableWidget* Grid() const { return FGrid; }

protected:
    // The choices of the date-format column, without DateFormatsSet.
    void SetChoices(const QStringList& formats);
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    bool CellChecked(int row, int column) const;
    void SetCellChecked(int row, int column, bool checked);

private:
    void CheckAll(bool checked);
    void ShowGrid(bool show);
    void FocusRow(int row);

    QCheckBox* FMapColumns;
    QPointer<QTableWidget> FGrid;
    QPushButton* FSelectAll;
    QPushButton* FSelectNone;
    QStringList FDateFormats;
    QPointer<class TChoiceDelegate> FDelegate;  // owned by the grid
};
