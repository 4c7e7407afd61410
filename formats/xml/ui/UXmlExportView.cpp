/*
 * Puts the XML export settings of a destination page behind getters and setters, so callers need
 * not know which controls the page has. Construction ties the controls' change events to DoChange,
 * and Validate stops at the first empty field. A root or record name goes through its edit when
 * there is one, otherwise through a member string.
 */
#include "formats/xml/ui/UXmlExportView.h"

#include <QComboBox>
#include <QLineEdit>

#include "formats/xml/ui/UXmlExportUIPackage.h"
#include "framework/ui/UUIUtil.h"
#include "framework/ui/UUiServices.h"

namespace {
// Returns false in every case, so a check can show the message, move the focus to the control at
// fault and fail in one return statement.
bool Refuse(QWidget* control, const QString& message) {
    UiServices().ShowMessage(control->window(), TUiServices::TMessageKind::Warning, message);
    UIUtil::SetFocusSafely(control);
    return false;
}
}  // namespace

TXmlExportView::TXmlExportView(TXmlExportUIPackage& package) : FPackage(package) {
    // The casts give the list one element type. Edits the page lacks are null here and get no
    // event.
    for (QObject* control : {static_cast<QObject*>(package.cbbFieldNodeType),
                             static_cast<QObject*>(package.edtRootName), static_cast<QObject*>(package.edtRecordName)})
        if (control) {
            SetEvent(control, QStringLiteral("OnChange"), [this](QObject* s) { DoChange(s); });
            RegisterEvent(control, QStringLiteral("OnChange"));
        }
}

bool TXmlExportView::Validate() {
    // The node type box is used without a null check, unlike the edits, so the package must be
    // bound before this runs.
    if (FPackage.cbbFieldNodeType->currentText().isEmpty())
        return Refuse(FPackage.cbbFieldNodeType, QStringLiteral("Choice Node Type"));
    if (FPackage.edtRootName && FPackage.edtRootName->text().isEmpty())
        return Refuse(FPackage.edtRootName, QStringLiteral("Input Root Name"));
    if (FPackage.edtRecordName && FPackage.edtRecordName->text().isEmpty())
        return Refuse(FPackage.edtRecordName, QStringLiteral("Input Record Name"));
    return true;
}

QString TXmlExportView::GetNodeType() const { return FPackage.cbbFieldNodeType->currentText(); }

void TXmlExportView::SetNodeType(const QString& type) {
    // MatchFixedString compares the whole text without regard to case: "attribute" would select an
    // entry "Attribute", but "attr" would not.
    const int index = FPackage.cbbFieldNodeType->findText(type, Qt::MatchFixedString);
    if (index < 0) {
        UiServices().ShowMessage(FPackage.cbbFieldNodeType->window(), TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Can not set Node Type to \"") + type + QStringLiteral("\"."));
        return;
    }
    FPackage.cbbFieldNodeType->setCurrentIndex(index);
}

QString TXmlExportView::GetRootName() const { return FPackage.edtRootName ? FPackage.edtRootName->text() : FRootName; }

void TXmlExportView::SetRootName(const QString& name) {
    // The getter tests the same pointer, so a name set on a page without the edit is still
    // returned unchanged.
    if (FPackage.edtRootName)
        FPackage.edtRootName->setText(name);
    else
        FRootName = name;
}

QString TXmlExportView::GetRecordName() const {
    return FPackage.edtRecordName ? FPackage.edtRecordName->text() : FRecordName;
}

void TXmlExportView::SetRecordName(const QString& name) {
    if (FPackage.edtRecordName)
        FPackage.edtRecordName->setText(name);
    else
        FRecordName = name;
}
