/*
 * Builds the source and destination pages for delimited text and fits them to a file type. The
 * constructors give each control an object name, and the file type functions find the file edit
 * and the delimiter list again by those names, so a name changed in one place must be changed in
 * the other. A type is first looked up in a small fixed table; an unknown one ends there and
 * leaves the page as it was.
 */
#include "formats/txt/ui/UTxtPageAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "formats/txt/UTxtParseOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UNamedWidgets.h"

namespace {

using namespace named_widgets;

// One row of the file type table. Filter holds a label and its pattern parted by a bar, which
// TFileNameEdit::QtFilter converts before the edit gets it.
struct TTxtFileType {
    const char* Ext;
    const char* Filter;
    const char* Delimiter;  // null: unchanged
};

// The rows are static, so the returned pointer stays valid after the call. The comparison respects
// case: "Csv" finds the comma row, while "csv" gives null, which callers take as nothing to
// change.
const TTxtFileType* FindTxtFileType(const QString& type) {
    static const TTxtFileType txt{"txt", "Text file (*.txt)|*.txt", nullptr};
    static const TTxtFileType csv{"csv", "CSV file (*.csv)|*.csv", ","};
    static const TTxtFileType tsv{"tsv", "TSV file (*.tsv)|*.tsv", "TAB"};
    if (type == QStringLiteral("Txt"))
        return &txt;
    if (type == QStringLiteral("Csv"))
        return &csv;
    if (type == QStringLiteral("Tsv"))
        return &tsv;
    return nullptr;
}

// Works on any form: a control that is not found under its name is skipped, and the other one is
// still set. The tail is joined to the filter before the conversion, so Csv with the source tail
// becomes "CSV file (*.csv)|*.csv|All files (*.*)|*.*".
void ApplyTxtFileType(QWidget& form, const TTxtFileType& t, bool withFile, const QString& filterTail) {
    if (auto* file = form.findChild<TFileNameEdit*>(QStringLiteral("edtDataFile")); file && withFile) {
        file->DefaultExt = QString::fromLatin1(t.Ext);
        file->Filter = TFileNameEdit::QtFilter(QString::fromLatin1(t.Filter) + filterTail);
    }
    if (auto* delimiter = form.findChild<QComboBox*>(QStringLiteral("cbbDelimiter")); delimiter && t.Delimiter)
        delimiter->setCurrentText(QString::fromLatin1(t.Delimiter));
}

}  // namespace

// A source may carry any extension, so its filter also offers all files.
void SetTxtSourceFileType(QWidget& form, const QString& type) {
    if (const TTxtFileType* t = FindTxtFileType(type))
        ApplyTxtFileType(form, *t, true, QStringLiteral("|All files (*.*)|*.*"));
}

// The empty tail leaves the chosen type as the only filter entry.
void SetTxtDestFileType(QWidget& form, const QString& type) {
    if (const TTxtFileType* t = FindTxtFileType(type))
        ApplyTxtFileType(form, *t, true, QString());
}

void TTxtSourcePageArea::SetFileType(const QString& type) { SetTxtSourceFileType(*this, type); }

void TTxtDestPageArea::SetFileType(const QString& type) { SetTxtDestFileType(*this, type); }

// Every control is created with this page as parent, so Qt deletes them with it. The grid has six
// columns; rows 0 and 1 hold the file, 2 to 5 the settings, 6 and 7 the preview.
TTxtSourcePageArea::TTxtSourcePageArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TxtSourcePageArea"));
    auto* layout = new QGridLayout(this);
    auto* dataLabel = Named<QLabel>(this, "lblDataFile", QStringLiteral("Open a file"));
    auto* file = Named<TFileNameEdit>(this, "edtDataFile");
    // Until the page is told its file type.
    file->Filter = TFileNameEdit::QtFilter(
        QStringLiteral("Text files (*.txt;*.csv;*.tsv)|*.txt;*.csv;*.tsv|Txt files (*.txt)|*.txt|Csv files "
                       "(*.csv)|*.csv|Tsv files (*.tsv)|*.tsv|All files (*.*)|*.*"));
    auto* size = Named<QLabel>(this, "lblFileSize", QStringLiteral("File Size:"));
    layout->addWidget(dataLabel, 0, 0);
    layout->addWidget(file, 0, 1, 1, 5);
    layout->addWidget(size, 1, 1, 1, 5);

    auto* encoding = Combo(this, "cbbEncoding",
                           {QStringLiteral("Auto Detect"), QStringLiteral("Ansi"), QStringLiteral("UTF-8"),
                            QStringLiteral("Unicode"), QStringLiteral("Unicode Big Endian")},
                           false);
    // Rows count from 1. The upper limit of 100 holds until a preview is loaded, which then sets
    // it to the number of lines read.
    auto* startRow = Spin(this, "edtStartRow", 1, 100);
    auto* delimiter = Combo(this, "cbbDelimiter",
                            {QStringLiteral(","), QStringLiteral("|"), QStringLiteral("#"), QStringLiteral("TAB"),
                             QStringLiteral("WHITESPACE")},
                            true);
    delimiter->setCurrentText(QStringLiteral(","));
    auto* quote = Combo(this, "cbbQuote", {QStringLiteral("\""), QStringLiteral("'")}, true);
    // A quote is a single character, so typing stops after one. The line edit exists only because
    // this list is editable; a fixed list would return null here.
    quote->lineEdit()->setMaxLength(1);
    // Wide enough to show the character and pick another.
    quote->setMinimumContentsLength(6);
    auto* header = Named<QCheckBox>(this, "chkHeader", QStringLiteral("Field Name In File Header"));
    auto* multiLine = Named<QCheckBox>(this, "chkMultiLine", QStringLiteral("Has Multi-Line Record"));
    auto* countLabel = Named<QLabel>(this, "lblFieldCount", QStringLiteral("Column Count"));
    // Starts at 0, meaning that no count is asked for, and stays disabled until the multi-line box
    // is ticked.
    auto* count = Spin(this, "edtFieldCount", 0, TTxtParseOptions::MaxColumnCount);
    count->setEnabled(false);
    auto* customDelimiter = Named<QPushButton>(this, "btnDelimiterCustom", QStringLiteral("..."));
    auto* customQuote = Named<QPushButton>(this, "btnQuoteCustom", QStringLiteral("..."));

    layout->addWidget(Named<QLabel>(this, "Label2", QStringLiteral("Encoding")), 2, 0);
    layout->addWidget(encoding, 2, 1);
    layout->addWidget(Named<QLabel>(this, "Label3", QStringLiteral("Start At Row ")), 2, 2);
    layout->addWidget(startRow, 2, 3);
    layout->addWidget(header, 2, 4, 1, 2);
    layout->addWidget(Named<QLabel>(this, "Label1", QStringLiteral("Options:")), 3, 0, 1, 6);
    layout->addWidget(Named<QLabel>(this, "lbl2", QStringLiteral("Delimiter")), 4, 0);
    auto* delimiterBox = new QHBoxLayout;
    delimiterBox->addWidget(delimiter, 1);
    delimiterBox->addWidget(customDelimiter);
    layout->addLayout(delimiterBox, 4, 1);
    layout->addWidget(Named<QLabel>(this, "lbl3", QStringLiteral("Quoted By")), 4, 2);
    auto* quoteBox = new QHBoxLayout;
    quoteBox->addWidget(quote, 1);
    quoteBox->addWidget(customQuote);
    layout->addLayout(quoteBox, 4, 3);
    layout->addWidget(multiLine, 5, 0, 1, 2);
    layout->addWidget(countLabel, 5, 2);
    layout->addWidget(count, 5, 3);
    auto* preview = Named<QPlainTextEdit>(this, "edtFileData");
    preview->setReadOnly(true);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Named<QLabel>(this, "Label4", QStringLiteral("Show Top 100 Rows ")), 6, 0, 1, 6);
    layout->addWidget(preview, 7, 0, 1, 6);
    // The preview row takes all spare height, so the settings above keep their size when the page
    // grows.
    layout->setRowStretch(7, 1);
}

// The extension given here picks the starting delimiter as well as the default extension of the
// file edit.
TTxtDestPageArea::TTxtDestPageArea(QWidget* parent, const QString& defaultExt) : QWidget(parent) {
    setObjectName(QStringLiteral("TxtDestPageArea"));
    auto* layout = new QGridLayout(this);
    auto* file = Named<TFileNameEdit>(this, "edtDataFile");
    file->DefaultExt = defaultExt;
    file->SaveMode = true;
    layout->addWidget(Named<QLabel>(this, "Label3", QStringLiteral("Filename:")), 0, 0);
    layout->addWidget(file, 0, 1, 1, 3);
    layout->addWidget(Named<QLabel>(this, "lblEncoding", QStringLiteral("Encoding:")), 1, 0);
    auto* encoding = Combo(this, "cbbEncoding",
                           {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 + BOM"),
                            QStringLiteral("Unicode"), QStringLiteral("Unicode Big Endian")},
                           false);
    // A new destination holds any character; a loaded session shows its own choice.
    encoding->setCurrentText(QStringLiteral("UTF-8"));
    layout->addWidget(encoding, 1, 1);
    auto* delimiter = Combo(this, "cbbDelimiter",
                            {QStringLiteral(","), QStringLiteral("|"), QStringLiteral("#"), QStringLiteral("TAB"),
                             QStringLiteral("WHITESPACE")},
                            true);
    // "tsv" starts with TAB and "txt" with a bar; "csv" and any other text start with a comma. A
    // later SetFileType with "Txt" names no delimiter, so a page built for "txt" keeps its bar.
    delimiter->setCurrentText(defaultExt == QStringLiteral("tsv")   ? QStringLiteral("TAB")
                              : defaultExt == QStringLiteral("txt") ? QStringLiteral("|")
                                                                    : QStringLiteral(","));
    auto* delimiterBox = new QHBoxLayout;
    delimiterBox->addWidget(delimiter, 1);
    delimiterBox->addWidget(Named<QPushButton>(this, "btnDelimiterCustom", QStringLiteral("...")));
    layout->addWidget(Named<QLabel>(this, "Label4", QStringLiteral("Delimiter:")), 2, 0);
    layout->addLayout(delimiterBox, 2, 1);
    auto* quoteBox = new QHBoxLayout;
    // Unlike the source page, this list has an entry of four letters, so its line edit gets no
    // limit of one character.
    auto* quote = Combo(this, "cbbQuote", {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")}, true);
    quote->setMinimumContentsLength(6);
    quoteBox->addWidget(quote, 1);
    quoteBox->addWidget(Named<QPushButton>(this, "btnQuoteCustom", QStringLiteral("...")));
    layout->addWidget(Named<QLabel>(this, "Label5", QStringLiteral("Quoted By:")), 2, 2);
    layout->addLayout(quoteBox, 2, 3);
    layout->addWidget(Named<QCheckBox>(this, "chkHeader", QStringLiteral("Field Name In File Header")), 3, 1);
    auto* replace = Named<QCheckBox>(this, "chkReplaceCRLF", QStringLiteral("Replace CRLF With Space"));
    replace->setChecked(true);
    layout->addWidget(replace, 3, 3);
    // Nothing is placed in row 4 here; it takes the spare height and pushes the columns caption to
    // the bottom.
    layout->setRowStretch(4, 1);
    layout->addWidget(Named<QLabel>(this, "lbl4", QStringLiteral("Columns Map")), 5, 0, 1, 4);
}
