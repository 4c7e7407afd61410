/*
 * Lets the person pick where a conversion reads from and writes to, and turns the four picks into
 * type names such as "CsvSet". RadioGroup builds each set of buttons, the text of the checked
 * button is the record of a choice, and TypeOf translates a format's text into the name stored in
 * the options. A click in the "From" group adjusts the target choice, and FillTypeOptions writes
 * the result out. The button texts are therefore keys: a changed text needs the same change in the
 * table and the comparisons.
 */
#include "framework/ui/USelectTypeDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/src/base/UException.h"
#include "framework/model/UConvertTypeOptions.h"

namespace {

// Ids run from 0 in the order of items, and UpdateTargetChoice relies on them: in the target group
// 0 is "File" and 1 is "Files". The first item starts checked, so items must not be empty, as
// button(0) would then be null.
QGroupBox* RadioGroup(QWidget* parent, const QString& name, const QString& caption, const QStringList& items,
                      QButtonGroup*& group) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const QString& item : items) {
        auto* radio = new QRadioButton(item, box);
        radio->setObjectName(name + QStringLiteral("_") + item);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    layout->addStretch();
    group->button(0)->setChecked(true);
    return box;
}

// A null name marks a format that works on one side only: "INI" gives "Ini" as a source, but as a
// target the loop runs to its end and the error is raised, as it is for an empty or unknown text.
QString TypeOf(const QString& item, bool source) {
    static const struct {
        const char* Item;
        const char* Source;
        const char* Dest;
    } table[] = {{"TXT", "Txt", "Txt"},    {"CSV", "Csv", "Csv"},       {"TSV", "Tsv", "Tsv"},
                 {"INI", "Ini", nullptr},  {"Excel", "Excel", "Excel"}, {"XML", "Xml", "Xml"},
                 {"JSON", "Json", "Json"}, {"RDF", "Rdf", nullptr},     {"SQL", nullptr, "Sql"},
                 {"Html", nullptr, "Html"}};
    for (const auto& row : table) {
        if (item != QLatin1String(row.Item))
            continue;
        const char* name = source ? row.Source : row.Dest;
        if (name)
            return QString::fromLatin1(name);
    }
    throw Exception((source ? QStringLiteral("Wrong Source File Type: ") : QStringLiteral("Wrong Target File Type: ")) +
                    item);
}

}  // namespace

TSelectTypeDlg::TSelectTypeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectTypeDlg"));
    setWindowTitle(QStringLiteral("Select Convert Type"));
    rgSourceFrom = RadioGroup(this, QStringLiteral("rgSourceFrom"), QStringLiteral("From"),
                              {QStringLiteral("File"), QStringLiteral("Files"), QStringLiteral("Url")}, SourceFrom);
    rgSourceFormat =
        RadioGroup(this, QStringLiteral("rgSourceFormat"), QStringLiteral("Format"),
                   {QStringLiteral("TXT"), QStringLiteral("CSV"), QStringLiteral("TSV"), QStringLiteral("INI"),
                    QStringLiteral("Excel"), QStringLiteral("XML"), QStringLiteral("JSON"), QStringLiteral("RDF")},
                   SourceFormat);
    rgTargetTo = RadioGroup(this, QStringLiteral("rgTargetTo"), QStringLiteral("To"),
                            {QStringLiteral("File"), QStringLiteral("Files")}, TargetTo);
    rgTargetFormat =
        RadioGroup(this, QStringLiteral("rgTargetFormat"), QStringLiteral("Format"),
                   {QStringLiteral("SQL"), QStringLiteral("TXT"), QStringLiteral("CSV"), QStringLiteral("TSV"),
                    QStringLiteral("Excel"), QStringLiteral("XML"), QStringLiteral("JSON"), QStringLiteral("Html")},
                   TargetFormat);
    btnNext = new QPushButton(QStringLiteral("OK"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Source Type"), this), 0, 0, 1, 2);
    grid->addWidget(rgSourceFrom, 1, 0);
    grid->addWidget(rgSourceFormat, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Target Type"), this), 0, 2, 1, 2);
    grid->addWidget(rgTargetTo, 1, 2);
    grid->addWidget(rgTargetFormat, 1, 3);
    grid->addWidget(btnNext, 2, 3, Qt::AlignRight);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    // buttonClicked comes from clicks and not from setChecked, so Choose on the "From" group
    // leaves the target group as it was.
    connect(SourceFrom, &QButtonGroup::buttonClicked, this, [this](QAbstractButton*) { UpdateTargetChoice(); });
}

void TSelectTypeDlg::btnNextClick() {
    // Stays true until ClearAccepted, so it must be cleared before the dialog is shown again;
    // otherwise a cancel would still read as accepted.
    FAccepted = true;
    accept();
}

QString TSelectTypeDlg::Chosen(const QButtonGroup* group) {
    const QAbstractButton* b = group->checkedButton();
    return b ? b->text() : QString();
}

void TSelectTypeDlg::Choose(QButtonGroup* group, const QString& item) {
    for (QAbstractButton* b : group->buttons())
        if (b->text() == item)
            b->setChecked(true);
}

bool TSelectTypeDlg::IsSingleSource() const {
    const QString from = Chosen(SourceFrom);
    return from == QLatin1String("File") || from == QLatin1String("Url");
}

void TSelectTypeDlg::UpdateTargetChoice() {
    const bool single = IsSingleSource();
    TargetTo->button(1)->setEnabled(!single);
    // A single source forces "File"; a set source moves the choice to "Files", even if "File" was
    // picked before.
    TargetTo->button(single ? 0 : 1)->setChecked(true);
}

QString TSelectTypeDlg::GetSourceType() const {
    QString type = TypeOf(Chosen(SourceFormat), true);
    if (Chosen(SourceFrom) == QLatin1String("Files"))
        type += QStringLiteral("Set");
    return type;
}

QString TSelectTypeDlg::GetDestType() const {
    QString type = TypeOf(Chosen(TargetFormat), false);
    // The source is checked again because "Files" can be selected through Choose without
    // UpdateTargetChoice running. With "SQL" and "Files", a set source gives "SqlSet" and a Url
    // gives "Sql".
    if (Chosen(TargetTo) == QLatin1String("Files") && !IsSingleSource())
        type += QStringLiteral("Set");
    return type;
}

void TSelectTypeDlg::FillTypeOptions(TConvertTypeOptions& options) const {
    options.SourceType = GetSourceType();
    options.DestType = GetDestType();
    options.ConvertType = QStringLiteral("FileToFile");
    // Written for a Url only; for the other choices the store type keeps the value that options
    // came with.
    if (Chosen(SourceFrom) == QLatin1String("Url"))
        options.SourceStoreType = QStringLiteral("Url");
}
