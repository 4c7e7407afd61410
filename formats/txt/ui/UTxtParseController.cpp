/*
 * Keeps the parse settings, the preview and the detector of a delimited text file in step. A
 * change in a control runs Detect, which hands all current settings to the detector and writes its
 * findings back into the controls, and then DoChange passes the news on. Writes made by the code
 * itself are wrapped in Quietly, since each would otherwise start another detection. The
 * controller loads a file into the view and copies the settings to and from the options, taking
 * care that detection does not replace what a session has stored.
 */
#include "formats/txt/ui/UTxtParseController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>

#include "framework/core/UFileUtil.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UTxtParseOptions.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

TTxtParseView::TTxtParseView(TTxtParseUIPackage& package)
    : FPreview(package.edtFileData), FDelimiter(package.cbbDelimiter), FQuote(package.cbbQuote),
      FEncoding(package.cbbEncoding), FStartRow(package.edtStartRow), FHeader(package.chkHeader),
      FMultiLine(package.chkMultiLine), FFieldCountLabel(package.lblFieldCount), FFieldCount(package.edtFieldCount),
      FDetector(std::make_unique<TTxtReadParser>()) {
    const QString change = QStringLiteral("OnChange"), click = QStringLiteral("OnClick");
    // The encoding and the start row have handlers of their own because they also affect the
    // preview; both end in SettingChanged like the rest.
    SetEvent(FEncoding, change, [this](QObject* s) { EncodingChanged(s); });
    SetEvent(FStartRow, change, [this](QObject* s) { StartRowChanged(s); });
    SetEvent(FHeader, click, [this](QObject* s) { SettingChanged(s); });
    SetEvent(FMultiLine, click, [this](QObject* s) { SettingChanged(s); });
    SetEvent(FDelimiter, change, [this](QObject* s) { SettingChanged(s); });
    SetEvent(FQuote, change, [this](QObject* s) { SettingChanged(s); });
    SetEvent(FFieldCount, change, [this](QObject* s) { SettingChanged(s); });
    // A typed count is taken when it is complete, not at each digit.
    FFieldCount->setKeyboardTracking(false);
    SetEvent(package.btnDelimiterCustom, click, [this](QObject*) { CustomDelimiter(); });
    SetEvent(package.btnQuoteCustom, click, [this](QObject*) { CustomQuote(); });
    RegisterEvent(FEncoding, change);
    RegisterEvent(FStartRow, change);
    RegisterEvent(FHeader, click);
    RegisterEvent(FMultiLine, click);
    RegisterEvent(FDelimiter, change);
    RegisterEvent(FQuote, change);
    RegisterEvent(FFieldCount, change);
    // Read before Reset, which puts this text back into the list; the other way round Reset would
    // write an empty delimiter.
    InitialDelimiter = FDelimiter->currentText();
    Reset();
}

TTxtParseView::~TTxtParseView() = default;

// Returns the controls to their defaults without starting a detection for each one. The file name
// and the preview are left alone.
void TTxtParseView::Reset() {
    Quietly([this] {
        FEncoding->setCurrentIndex(0);
        FStartRow->setValue(1);
        FHeader->setChecked(false);
        FMultiLine->setChecked(false);
        FFieldCount->setEnabled(false);
        SetDelimiterText(InitialDelimiter);
        FQuote->setCurrentIndex(0);
        FFieldCount->setValue(0);
    });
}

void TTxtParseView::LoadFile(const QString& fileName) {
    // Detect passes the current control values to the detector, so values left from the former
    // file must be gone before it runs.
    Reset();
    if (!QFileInfo::exists(fileName))
        return;
    FileName = fileName;
    Detect();
    ReloadPreview();
}

// The preview is read again first, because its text depends on the encoding and its line count
// sets the limit of the start row.
void TTxtParseView::EncodingChanged(QObject* sender) {
    ReloadPreview();
    SettingChanged(sender);
}

void TTxtParseView::StartRowChanged(QObject* sender) {
    const int lines = FPreview->document()->blockCount();
    // Rows count from 1 and text blocks from 0, so start row 3 selects block 2. A row past the end
    // of the preview selects the first block.
    const int top = StartRow() - 1 < lines ? StartRow() - 1 : 0;
    QTextCursor cursor(FPreview->document()->findBlockByNumber(top));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FPreview->setTextCursor(cursor);
    // Set after the cursor, because placing the cursor can scroll the view by itself. The cursor
    // ends at the end of the line, so a long line would otherwise leave the view scrolled to the
    // right.
    FPreview->verticalScrollBar()->setValue(top);
    FPreview->horizontalScrollBar()->setValue(0);
    SettingChanged(sender);
}

void TTxtParseView::SettingChanged(QObject* sender) {
    if (FileName.isEmpty())
        return;
    FFieldCount->setEnabled(FMultiLine->isChecked());
    Detect();
    // Only a change of the count itself can be refused. In that case DoChange is not called from
    // here.
    if (sender == FFieldCount && RefusedColumnCount())
        return;
    DoChange(sender);
}

// The reader never cuts a record: a column count below the values of the
// first record would be ignored without a word, so it is refused and the
// count the file gives is put back.
bool TTxtParseView::RefusedColumnCount() {
    const int asked = ColumnCount();
    const int found = FDetector->ColumnCount();
    // A count of 0 asks for nothing and passes. With 3 asked and 5 found the count is refused;
    // with 5 or 8 asked and 5 found it stands.
    if (asked <= 0 || found <= asked)
        return false;
    Quietly([this, found] { SetColumnCount(found); });
    // The last detection ran with the refused count, so it is repeated with the one put back.
    Detect();
    // The file name is filled in last, so a percent sign followed by a digit in it is not taken
    // for a place marker.
    UiServices().ShowMessage(FFieldCount->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("Column Count %1 is less than the %2 values of the first record of "
                                            "\"%3\": a record is never cut, so the count stays %2.")
                                 .arg(asked)
                                 .arg(found)
                                 .arg(FileName));
    return true;
}

// Collects the settings from the controls, runs the detector and shows the result. Quietly is
// essential here: a setter that raised its change event would lead through SettingChanged back
// into this method.
void TTxtParseView::Detect() {
    TTxtParseParams params;
    params.FileName = FileName;
    params.EncodingName = EncodingText();
    params.StartRow = StartRow();
    params.Header = Header();
    params.MultiLine = MultiLine();
    params.ColumnCount = ColumnCount();
    params.Delimiter = DelimiterTextToChar(DelimiterText());
    params.QuoteChar = QuoteTextToChar(QuoteText());
    FDetector->Detect(params);
    Quietly([this] {
        SetHeader(FDetector->DetectedHeader());
        SetDelimiterText(DelimiterCharToText(FDetector->DetectedDelimiter()));
        // A null character means that no quote was found and is shown as empty text.
        SetQuoteText(FDetector->DetectedQuote().isNull() ? QString() : QString(FDetector->DetectedQuote()));
        SetMultiLine(FDetector->DetectedMultiLine());
        if (FDetector->DetectedColumnCount() > 0)
            SetColumnCount(FDetector->DetectedColumnCount());
    });
}

void TTxtParseView::ReloadPreview() {
    // Cleared before the test, so a file that has gone leaves an empty preview and not the old
    // lines.
    FPreview->clear();
    if (FileName.isEmpty() || !QFileInfo::exists(FileName))
        return;
    QStringList lines;
    ReadHeadLines(FileName, PreviewLines, lines, EncodingText());
    FPreview->setPlainText(lines.join(u'\n'));
    FPreview->verticalScrollBar()->setValue(0);
    // Lowering the maximum also lowers a larger value: a start row of 40 becomes 12 when 12 lines
    // were read. That change must stay silent. An empty file still gets the range 1 to 1.
    Quietly([this, &lines] { FStartRow->setMaximum(qMax(1, static_cast<int>(lines.size()))); });
    QTextCursor cursor(FPreview->document()->firstBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FPreview->setTextCursor(cursor);
    FPreview->horizontalScrollBar()->setValue(0);
}

// Offers the current text for editing and selects the answer. A maxLength of 0 sets no limit,
// while 1 turns "ab" into "a".
void TTxtParseView::AddCustom(QComboBox* combo, const QString& caption, const QString& prompt, int maxLength) {
    QString value = combo->currentText();
    if (!TInputBox::AskText(caption, prompt, value))
        return;
    if (maxLength > 0)
        value = value.left(maxLength);
    // An entry already in the list is selected again and not added twice; upper and lower case
    // count as different.
    if (combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo->addItem(value);
    // Selected silently and then reported by hand, so the detection runs once even if the index
    // did not move.
    Quietly([&] { combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive)); });
    SettingChanged(combo);
}

void TTxtParseView::CustomDelimiter() {
    AddCustom(FDelimiter, QStringLiteral("Custom Delimiter"), QStringLiteral("Delimiter"), 0);
}

void TTxtParseView::CustomQuote() {
    AddCustom(FQuote, QStringLiteral("Custom Quote Char"), QStringLiteral("Quote Char"), 1);
}

QString TTxtParseView::EncodingText() const { return FEncoding->currentText(); }

void TTxtParseView::SetEncodingText(const QString& text) {
    // This match ignores case, so "utf-8" finds "UTF-8". A text without an entry leaves the
    // selection as it is.
    const int index = FEncoding->findText(text, Qt::MatchFixedString);
    if (index >= 0)
        FEncoding->setCurrentIndex(index);
}

int TTxtParseView::StartRow() const { return FStartRow->value(); }
void TTxtParseView::SetStartRow(int row) { FStartRow->setValue(row); }
bool TTxtParseView::Header() const { return FHeader->isChecked(); }
void TTxtParseView::SetHeader(bool on) { FHeader->setChecked(on); }
bool TTxtParseView::MultiLine() const { return FMultiLine->isChecked(); }

void TTxtParseView::SetMultiLine(bool on) {
    FMultiLine->setChecked(on);
    // Needed here as well as in SettingChanged, because Detect calls this with the events held
    // back.
    FFieldCount->setEnabled(on);
}

QString TTxtParseView::DelimiterText() const { return FDelimiter->currentText(); }

// The delimiter and quote lists are editable: a text that is no entry stays as typed.
void TTxtParseView::SetDelimiterText(const QString& text) {
    const int index = FDelimiter->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FDelimiter->setCurrentIndex(index);
    else
        FDelimiter->setEditText(text);
}

QString TTxtParseView::QuoteText() const { return FQuote->currentText(); }

void TTxtParseView::SetQuoteText(const QString& text) {
    const int index = FQuote->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FQuote->setCurrentIndex(index);
    else
        FQuote->setEditText(text);
}

int TTxtParseView::ColumnCount() const { return FFieldCount->value(); }
void TTxtParseView::SetColumnCount(int count) { FFieldCount->setValue(count); }

void TTxtParseController::SetOptions(TDataConvertModel* options) {
    TDataConvertController::SetOptions(options);
    FParseOptions = DeclaredCast<TTxtParseOptions>(options, QStringLiteral("TDataConvertModel"));
}

void TTxtParseController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TTxtParseUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TTxtParseView>(*bundle);
    FParseView = view.get();
    SetView(std::move(view));
}

void TTxtParseController::LoadFile(const QString& fileName) {
    FParseView->LoadFile(fileName);
    // The view loads a file without calling DoChange, so the new settings are announced here once,
    // when all are in place.
    ViewChanged(nullptr);
}

void TTxtParseController::DoLoadSessionOptions() {
    if (!FParseView || !FParseOptions)
        return;
    // The start row runs the detection, whose save would overwrite the stored settings.
    const TTxtParseOptions& o = *FParseOptions;
    // Copies are needed because o refers to the live options, which a save changes. If the session
    // stores a bar and the detection finds a comma, the options may hold the comma after
    // SetStartRow; the copies bring the bar back to both the view and the options.
    const QString encoding = o.EncodingName;
    const bool header = o.Header, multiLine = o.MultiLine;
    const QChar delimiter = o.Delimiter, quote = o.QuoteChar;
    const int columnCount = o.ColumnCount;
    FParseView->LoadFile(o.FileName);
    // Not quiet, so that the preview moves to the stored row.
    FParseView->SetStartRow(o.StartRow);
    FParseView->Quietly([&] {
        FParseView->SetEncodingText(encoding);
        FParseView->SetHeader(header);
        FParseView->SetMultiLine(multiLine);
        FParseView->SetDelimiterText(DelimiterCharToText(delimiter));
        FParseView->SetQuoteText(quote.isNull() ? QString() : QString(quote));
        // 0 too: the reader counts the columns, as a run of the session does.
        FParseView->SetColumnCount(columnCount);
    });
    FParseOptions->EncodingName = encoding;
    FParseOptions->Header = header;
    FParseOptions->MultiLine = multiLine;
    FParseOptions->Delimiter = delimiter;
    FParseOptions->QuoteChar = quote;
    FParseOptions->ColumnCount = columnCount;
}

void TTxtParseController::DoSaveSessionOptions() {
    if (!FParseView || !FParseOptions)
        return;
    FParseOptions->FileName = FParseView->FileName;
    FParseOptions->EncodingName = FParseView->EncodingText();
    FParseOptions->StartRow = FParseView->StartRow();
    FParseOptions->Header = FParseView->Header();
    FParseOptions->MultiLine = FParseView->MultiLine();
    FParseOptions->Delimiter = DelimiterTextToChar(FParseView->DelimiterText());
    FParseOptions->QuoteChar = QuoteTextToChar(FParseView->QuoteText());
    FParseOptions->ColumnCount = FParseView->ColumnCount();
}
