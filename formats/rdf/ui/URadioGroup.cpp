/*
 * Wraps a QButtonGroup whose button ids are the items' positions in the list, so index, text and
 * selection all resolve through that id.
 */
#include "formats/rdf/ui/URadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this)) {
    auto* layout = new QGridLayout(this);
    // At least one column, since the loop divides by this number. With 2 columns, item 3 lands in
    // row 1, column 1.
    columns = std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("rb%1").arg(i));
        FButtons->addButton(button, i);
        layout->addWidget(button, i / columns, i % columns);
    }
}

int TRadioGroup::Count() const { return int(FButtons->buttons().size()); }

// An index without a button, such as the -1 of an empty selection, gives an empty string;
// SelectedText relies on this.
QString TRadioGroup::ItemText(int index) const {
    const QAbstractButton* button = FButtons->button(index);
    return button ? button->text() : QString();
}

int TRadioGroup::IndexOf(const QString& text) const {
    for (int i = 0; i < Count(); ++i)
        if (ItemText(i) == text)
            return i;
    return -1;
}

int TRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

// An index without a button leaves the selection as it is.
void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = FButtons->button(index))
        button->setChecked(true);
}

QString TRadioGroup::SelectedText() const { return ItemText(ItemIndex()); }
