/*
 * Builds the INI source page in a two-column grid: file and section rows on top, the file's text
 * and the preview table below. The object names are the contract with TIniSourceUIPackage::Bind,
 * which looks the widgets up by them, so a name changed here must change there too.
 */
#include "formats/ini/ui/UIniPageAreas.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UNamedWidgets.h"

using namespace named_widgets;

TIniSourcePageArea::TIniSourcePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IniSourcePageArea"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(Named<QLabel>(this, "lblDataFile", QStringLiteral("Open an Ini file")), 0, 0);
    layout->addWidget(Named<TFileNameEdit>(this, "edtDataFile"), 0, 1);
    layout->addWidget(Named<QLabel>(this, "lbl2", QStringLiteral("Section")), 1, 0);
    layout->addWidget(Combo(this, "cbbSection", {}, false), 1, 1);
    auto* text = Named<QPlainTextEdit>(this, "edtFileData");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Text and table span both columns, and their equal row stretch shares the spare height
    // between them.
    layout->addWidget(text, 2, 0, 1, 2);
    auto* grid = Named<QTableWidget>(this, "grdData");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    layout->addWidget(grid, 3, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setRowStretch(3, 1);
}
