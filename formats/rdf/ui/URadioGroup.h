#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A titled group of radio buttons, one per item, laid out in columns; at most
// one item is selected. Selecting by code emits no click.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int Count() const;
    QString ItemText(int index) const;
    // The index of the item with exactly this text, or -1.
    int IndexOf(const QString& text) const;
    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString SelectedText() const;
    // Emits idClicked when the person picks an item.
    QButtonGroup* Buttons() const { return FButtons; }

private:
    QButtonGroup* FButtons;
};
