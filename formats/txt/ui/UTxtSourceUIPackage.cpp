/*
 * Finds the controls of a delimited text source page by object name and keeps plain pointers to
 * them. The page package owns two parts and binds both against the same form, the parse part first
 * and then the file choice. SetType decides which parse controls are hidden and whether the file
 * controls must exist. Hiding goes through the pointers that binding fills, so the parse part has
 * to be bound before that step.
 */
#include "formats/txt/ui/UTxtSourceUIPackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

namespace {

// A null edit passes through as null, so an optional lookup may find nothing. An edit of another
// class goes to ThrowControlClass instead of being returned.
TFileNameEdit* AsFileNameEdit(QLineEdit* edit) {
    if (!edit)
        return nullptr;
    if (auto* fileEdit = dynamic_cast<TFileNameEdit*>(edit))
        return fileEdit;
    ThrowControlClass(edit, "TFileNameEdit");
}

}  // namespace

void TTxtFileChoiceUIPackage::BindControls(QWidget* form, bool required) {
    if (required) {
        edtDataFile = AsFileNameEdit(FindRequired<QLineEdit>(form, QStringLiteral("edtDataFile")));
        lblFileSize = FindRequired<QLabel>(form, QStringLiteral("lblFileSize"));
    } else {
        edtDataFile = AsFileNameEdit(FindOptional<QLineEdit>(form, QStringLiteral("edtDataFile")));
        lblFileSize = FindOptional<QLabel>(form, QStringLiteral("lblFileSize"));
        // Looked up in this branch alone: a new object bound with required set still has a null
        // lblDataFile.
        lblDataFile = FindOptional<QLabel>(form, QStringLiteral("lblDataFile"));
    }
}

void TTxtParseUIPackage::Bind(QWidget* form) {
    edtFileData = FindRequired<QPlainTextEdit>(form, QStringLiteral("edtFileData"));
    cbbDelimiter = FindRequired<QComboBox>(form, QStringLiteral("cbbDelimiter"));
    cbbQuote = FindRequired<QComboBox>(form, QStringLiteral("cbbQuote"));
    cbbEncoding = FindRequired<QComboBox>(form, QStringLiteral("cbbEncoding"));
    edtStartRow = FindRequired<QSpinBox>(form, QStringLiteral("edtStartRow"));
    chkHeader = FindRequired<QCheckBox>(form, QStringLiteral("chkHeader"));
    chkMultiLine = FindRequired<QCheckBox>(form, QStringLiteral("chkMultiLine"));
    lblFieldCount = FindRequired<QLabel>(form, QStringLiteral("lblFieldCount"));
    edtFieldCount = FindRequired<QSpinBox>(form, QStringLiteral("edtFieldCount"));
    btnDelimiterCustom = FindRequired<QPushButton>(form, QStringLiteral("btnDelimiterCustom"));
    btnQuoteCustom = FindRequired<QPushButton>(form, QStringLiteral("btnQuoteCustom"));
}

TTxtSourceUIPackage::TTxtSourceUIPackage()
    : FFileChoice(std::make_unique<TTxtFileChoiceUIPackage>()), FParse(std::make_unique<TTxtParseUIPackage>()) {}

TTxtSourceUIPackage::~TTxtSourceUIPackage() = default;

void TTxtSourceUIPackage::Bind(QWidget* form) {
    FParse->Bind(form);
    if (SetType == QStringLiteral("SetTypeNToN")) {
        // Hidden, not unbound: the three pointers stay set, so code that reads these controls
        // still works.
        FParse->chkMultiLine->hide();
        FParse->lblFieldCount->hide();
        FParse->edtFieldCount->hide();
    }
    if (SetType == QStringLiteral("SetType1To1")) {
        // Returning here keeps the file edit enabled and the size label as the form has it.
        FFileChoice->BindControls(form, true);
        return;
    }
    // Reached for SetTypeNToN and every other value but SetType1To1. The form may lack these
    // controls, hence the null tests before each use.
    FFileChoice->BindControls(form, false);
    if (FFileChoice->edtDataFile)
        FFileChoice->edtDataFile->setEnabled(false);
    if (FFileChoice->lblFileSize)
        FFileChoice->lblFileSize->hide();
}
