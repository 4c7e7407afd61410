/*
 * Finds controls by object name at any depth below an owner and raises readable errors for missing
 * or wrongly typed ones. The typed templates of the header build on these functions.
 */
#include "framework/ui/UUIUtil.h"

#include <QWidget>

namespace UIUtil {

QObject* FindComponentByName(const QObject* owner, const QString& name) {
    if (!owner || name.isEmpty())
        return nullptr;
    const QList<QObject*> children = owner->findChildren<QObject*>();
    for (QObject* child : children)
        if (child->objectName() == name)
            return child;
    // Runs only after no exact match was found: with both "label2" and "Label2" present, asking
    // for "Label2" gives that one whatever their order, while "LABEL2" gives the first in the
    // list.
    for (QObject* child : children)
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

QObject* FindRequiredComponent(const QObject* owner, const QString& name) {
    if (QObject* found = FindComponentByName(owner, name))
        return found;
    const QString ownerName = owner ? owner->objectName() : QString();
    throw Exception(QStringLiteral("Can not find '") + name + QStringLiteral("' in '") + ownerName +
                    QStringLiteral("'"));
}

void SetFocusSafely(QWidget* control) {
    if (control && control->isEnabled() && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void ThrowControlClass(const QObject* control, const char* expected) {
    throw Exception(QStringLiteral("Invalid class typecast: '") + control->objectName() + QStringLiteral("' is ") +
                    QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(", not ") +
                    QString::fromLatin1(expected));
}

}  // namespace UIUtil
