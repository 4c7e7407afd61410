/*
 * Wraps the layout and array name controls for the export controller. Both a change by event and a
 * selection from code end in ShowArrayName, which keeps the edit's visibility in step with the
 * layout.
 */
#include "formats/json/ui/UJsonExportView.h"

#include <QComboBox>
#include <QLineEdit>

#include "formats/json/ui/UJsonExportUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

TJsonExportView::TJsonExportView(TJsonExportUIPackage& package) : FPackage(package) {
    SetEvent(package.cbbJsonFormat, QStringLiteral("OnChange"), [this](QObject* s) { FormatChanged(s); });
    SetEvent(package.edtArrayName, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
    // Loading fills the controls without hearing itself.
    RegisterEvent(package.cbbJsonFormat, QStringLiteral("OnChange"));
    RegisterEvent(package.edtArrayName, QStringLiteral("OnChange"));
    ShowArrayName();
}

void TJsonExportView::FormatChanged(QObject* sender) {
    ShowArrayName();
    DoChange(sender);
}

void TJsonExportView::ShowArrayName() {
    // A disabled edit stays hidden even for "Array With Name", so the page can switch it off by
    // disabling it. The text must match exactly, case included.
    FPackage.edtArrayName->setVisible(FPackage.edtArrayName->isEnabled() &&
                                      FPackage.cbbJsonFormat->currentText() == QStringLiteral("Array With Name"));
}

bool TJsonExportView::Validate() {
    if (!FPackage.cbbJsonFormat->currentText().isEmpty())
        return true;
    UiServices().ShowMessage(FPackage.cbbJsonFormat->window(), TUiServices::TMessageKind::Warning,
                             QStringLiteral("Choice JSON Format"));
    UIUtil::SetFocusSafely(FPackage.cbbJsonFormat);
    return false;
}

QString TJsonExportView::GetJsonFormat() const { return FPackage.cbbJsonFormat->currentText(); }

void TJsonExportView::SelectJsonFormat(const QString& format) {
    // MatchFixedString ignores case, so "array with name" finds "Array With Name"; findText gives
    // -1 for a text that is not listed.
    const int index = FPackage.cbbJsonFormat->findText(format, Qt::MatchFixedString);
    if (index >= 0)
        FPackage.cbbJsonFormat->setCurrentIndex(index);
    // Needed here as well, because a selection made while events are silenced does not pass
    // through FormatChanged.
    ShowArrayName();
}

QString TJsonExportView::GetArrayName() const { return FPackage.edtArrayName->text(); }
void TJsonExportView::SetArrayName(const QString& name) { FPackage.edtArrayName->setText(name); }
