#pragma once
#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class TConvertTypeOptions;

// Picks the source and target of a new conversion. One instance lives with the
// main window, so its choices carry over from one use to the next.
class TSelectTypeDlg : public QDialog {
public:
    explicit TSelectTypeDlg(QWidget* parent = nullptr);

    bool IsAccepted() const { return FAccepted; }
    void ClearAccepted() { FAccepted = false; }
    void btnNextClick();
    bool IsSingleSource() const;
    // "Files" as target only for a set source; runs when the person clicks the "From" group.
    void UpdateTargetChoice();
    // Raises "Wrong Source File Type: <item>" / "Wrong Target File Type: <item>".
    QString GetSourceType() const;
    QString GetDestType() const;
    void FillTypeOptions(TConvertTypeOptions& options) const;

    // Selects an item of a group by its text (tests and remembered choices).
    static void Choose(QButtonGroup* group, const QString& item);
    static QString Chosen(const QButtonGroup* group);

    QGroupBox* rgSourceFrom = nullptr;
    QGroupBox* rgSourceFormat = nullptr;
    QGroupBox* rgTargetTo = nullptr;
    QGroupBox* rgTargetFormat = nullptr;
    QButtonGroup* SourceFrom = nullptr;
    QButtonGroup* SourceFormat = nullptr;
    QButtonGroup* TargetTo = nullptr;
    QButtonGroup* TargetFormat = nullptr;
    QPushButton* btnNext = nullptr;

private:
    bool FAccepted = false;
};
