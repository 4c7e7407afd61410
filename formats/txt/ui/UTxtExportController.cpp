/*
 * Connects the page of a delimited text destination with its options. The package finds the form's
 * widgets, the view reads and sets them, and the controller copies values between the view and the
 * options. InitUI and SetOptions must both have run before a load or save does anything. Apart
 * from the session, the view keeps the last delimiter and quote in the registry, reading them when
 * it is built and writing them when it is destroyed.
 */
#include "formats/txt/ui/UTxtExportController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "framework/core/URegistryUtil.h"
#include "framework/model/USourceOptions.h"
#include "formats/txt/UTxtExportOptions.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "formats/txt/ui/UTxtParseController.h"
#include "framework/ui/UInputBox.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

namespace {
const QString ProductKey = QStringLiteral("Software\\Velmorra\\Quorlane");
}

// Must run before a view is built on the package, since the view uses the required widgets
// unchecked. The three optional ones may stay null and are tested before each use.
void TTxtExportUIPackage::Bind(QWidget* form) {
    cbbDelimiter = FindRequired<QComboBox>(form, QStringLiteral("cbbDelimiter"));
    cbbQuote = FindRequired<QComboBox>(form, QStringLiteral("cbbQuote"));
    chkHeader = FindRequired<QCheckBox>(form, QStringLiteral("chkHeader"));
    chkReplaceCRLF = FindRequired<QCheckBox>(form, QStringLiteral("chkReplaceCRLF"));
    btnDelimiterCustom = FindRequired<QPushButton>(form, QStringLiteral("btnDelimiterCustom"));
    btnQuoteCustom = FindRequired<QPushButton>(form, QStringLiteral("btnQuoteCustom"));
    chkQuotedNumber = FindOptional<QCheckBox>(form, QStringLiteral("chkQuotedNumber"));
    chkAppendTrailing = FindOptional<QCheckBox>(form, QStringLiteral("chkAppendTrailing"));
    btnBlobFieldSetting = FindOptional<QPushButton>(form, QStringLiteral("btnBlobFieldSetting"));
}

TTxtExportView::TTxtExportView(TTxtExportUIPackage& package)
    : FPackage(package), FDelimiterBox(package.cbbDelimiter), FQuoteBox(package.cbbQuote) {
    if (package.btnBlobFieldSetting)
        SetEvent(package.btnBlobFieldSetting, QStringLiteral("OnClick"), [this](QObject* s) { DoChange(s); });
    SetEvent(package.btnDelimiterCustom, QStringLiteral("OnClick"), [this](QObject*) {
        AddCustom(FPackage.cbbDelimiter, QStringLiteral("Custom Delimiter"), QStringLiteral("Delimiter"));
    });
    SetEvent(package.btnQuoteCustom, QStringLiteral("OnClick"), [this](QObject*) {
        AddCustom(FPackage.cbbQuote, QStringLiteral("Custom Quote"), QStringLiteral("Quote"));
    });
    // Decided before a remembered delimiter is restored: a page that opens on "|" gets "txt" even
    // if "," is then selected below. A delimiter other than these three leaves the extension
    // empty.
    const QString shown = package.cbbDelimiter->currentText();
    DefaultExt = shown == QStringLiteral("|")     ? QStringLiteral("txt")
                 : shown == QStringLiteral(",")   ? QStringLiteral("csv")
                 : shown == QStringLiteral("TAB") ? QStringLiteral("tsv")
                                                  : QString();
    // Only a page that opens on "|" takes the remembered delimiter; one that opens on "," or TAB
    // keeps its own.
    if (shown == QStringLiteral("|")) {
        const QString remembered = ReadRegistryString(ProductKey, QStringLiteral("Delimiter"));
        if (!remembered.isEmpty())
            SetDelimiter(remembered);
    }
    const QString quote = ReadRegistryString(ProductKey, QStringLiteral("QuotedBy"));
    if (!quote.isEmpty())
        SetQuote(quote);
}

// The form may be gone before the view, so the boxes are reached through QPointers, which turn
// null then, and not through FPackage. An empty text is not written, so the one remembered earlier
// stays.
TTxtExportView::~TTxtExportView() {
    if (FDelimiterBox && !FDelimiterBox->currentText().isEmpty())
        WriteRegistryString(ProductKey, QStringLiteral("Delimiter"), FDelimiterBox->currentText());
    if (FQuoteBox && !FQuoteBox->currentText().isEmpty())
        WriteRegistryString(ProductKey, QStringLiteral("QuotedBy"), FQuoteBox->currentText());
}

// Case counts in the search, so "tab" does not select "TAB". Without a match, an editable box just
// shows the text and its list stays as it was; a fixed box can only show list entries, so the text
// is added first.
void TTxtExportView::SelectText(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(text);
    else {
        combo->addItem(text);
        combo->setCurrentIndex(combo->count() - 1);
    }
}

// The prompt starts with the current text, and nothing changes when AskText returns false. The
// text is added to the list here because SelectText would not list it in an editable box; one
// already listed is not added twice.
void TTxtExportView::AddCustom(QComboBox* combo, const QString& caption, const QString& prompt) {
    QString value = combo->currentText();
    if (!TInputBox::AskText(caption, prompt, value))
        return;
    if (combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo->addItem(value);
    SelectText(combo, value);
}

QString TTxtExportView::Delimiter() const { return FPackage.cbbDelimiter->currentText(); }
void TTxtExportView::SetDelimiter(const QString& text) { SelectText(FPackage.cbbDelimiter, text); }
QString TTxtExportView::Quote() const { return FPackage.cbbQuote->currentText(); }
void TTxtExportView::SetQuote(const QString& text) { SelectText(FPackage.cbbQuote, text); }
bool TTxtExportView::Header() const { return FPackage.chkHeader->isChecked(); }
void TTxtExportView::SetHeader(bool on) { FPackage.chkHeader->setChecked(on); }
bool TTxtExportView::ReplaceCRLF() const { return FPackage.chkReplaceCRLF->isChecked(); }
void TTxtExportView::SetReplaceCRLF(bool on) { FPackage.chkReplaceCRLF->setChecked(on); }
// A page without the box keeps the session's setting.
bool TTxtExportView::QuotedNumber() const {
    return FPackage.chkQuotedNumber ? FPackage.chkQuotedNumber->isChecked() : FQuotedNumber;
}
// The field is set even when the box exists, but QuotedNumber reads it only without one. So on a
// page lacking the box, a loaded false is saved again as false.
void TTxtExportView::SetQuotedNumber(bool on) {
    FQuotedNumber = on;
    if (FPackage.chkQuotedNumber)
        FPackage.chkQuotedNumber->setChecked(on);
}
bool TTxtExportView::Trailing() const {
    return FPackage.chkAppendTrailing ? FPackage.chkAppendTrailing->isChecked() : FTrailing;
}
void TTxtExportView::SetTrailing(bool on) {
    FTrailing = on;
    if (FPackage.chkAppendTrailing)
        FPackage.chkAppendTrailing->setChecked(on);
}

void TTxtExportController::SetOptions(TDataConvertModel* options) {
    TFileExportController::SetOptions(options);
    FTxtOptions = DeclaredCast<TTxtExportOptions>(options, QStringLiteral("TDataConvertModel"));
}

// The view keeps a reference to the bundle, which must therefore outlive it. FExportView is taken
// before the move, as the unique_ptr is empty afterwards; it does not own the view.
void TTxtExportController::InitUI(TPartUIPackage* package) {
    auto* bundle = DeclaredCast<TTxtExportUIPackage>(package, QStringLiteral("TPartUIPackage"));
    auto view = std::make_unique<TTxtExportView>(*bundle);
    FExportView = view.get();
    SetView(std::move(view));
}

void TTxtExportController::DoLoadSessionOptions() {
    if (!FExportView || !FTxtOptions)
        return;
    // The session's delimiter and quote replace those the view's constructor restored from the
    // registry.
    FExportView->Quietly([this] {
        FExportView->SetDelimiter(FTxtOptions->Delimiter);
        FExportView->SetQuote(FTxtOptions->QuotedBy);
        FExportView->SetHeader(FTxtOptions->Header);
        FExportView->SetReplaceCRLF(FTxtOptions->ReplaceCRLF);
        FExportView->SetQuotedNumber(FTxtOptions->QuotedNumber);
        FExportView->SetTrailing(FTxtOptions->Trailing);
    });
}

void TTxtExportController::DoSaveSessionOptions() {
    if (!FExportView || !FTxtOptions)
        return;
    FTxtOptions->Delimiter = FExportView->Delimiter();
    FTxtOptions->QuotedBy = FExportView->Quote();
    FTxtOptions->Header = FExportView->Header();
    FTxtOptions->ReplaceCRLF = FExportView->ReplaceCRLF();
    FTxtOptions->QuotedNumber = FExportView->QuotedNumber();
    FTxtOptions->Trailing = FExportView->Trailing();
    // The extension comes from DefaultExt and is not worked out from the delimiter saved above:
    // picking ";" on a page that opened on "," does not change "csv".
    FTxtOptions->FileExt = FExportView->DefaultExt;
}

void TTxtExportController::SourceChanged(TSourceOptions* source) {
    if (!FExportView || !source)
        return;
    auto* txt = dynamic_cast<TTxtSourceOptions*>(source);
    // A source that is not delimited text counts as having a header.
    const bool header = txt ? txt->GetHeader() : true;
    // An empty FFollowedHeader equals neither true nor false, so the first source always sets the
    // box. Later, if the user unticks it while the source stays at true, further calls return
    // here; only a switch to false sets the box again.
    if (FFollowedHeader == header)
        return;
    FFollowedHeader = header;
    FExportView->Quietly([this, header] { FExportView->SetHeader(header); });
}
