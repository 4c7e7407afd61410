#include "framework/ui/UConvertExecuteUIPackage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "framework/ui/UUIUtil.h"

using namespace UIUtil;

void TOutputUIPackage::Bind(QWidget* form) {
    pbConvert = FindRequired<QProgressBar>(form, QStringLiteral("pbConvert"));
    lblMessage = FindRequired<QLabel>(form, QStringLiteral("lblMessage"));
    lblNotify = FindRequired<QLabel>(form, QStringLiteral("lblNotify"));
    lblPercent = FindRequired<QLabel>(form, QStringLiteral("lblPercent"));
    memOutput = FindRequired<QPlainTextEdit>(form, QStringLiteral("memOutput"));
}

TConvertExecuteUIPackage::TConvertExecuteUIPackage() : FOutput(std::make_unique<TOutputUIPackage>()) {}

TConvertExecuteUIPackage::~TConvertExecuteUIPackage() = default;

void TConvertExecuteUIPackage::Bind(QWidget* form) {
    FOutput->Bind(form);
    btnView = FindRequired<QPushButton>(form, QStringLiteral("btnView"));
}

void TConvertExecuteUIPackage::SetViewButtonCaption() {
    if (btnView)
        btnView->setText(QStringLiteral("View Last"));
}
