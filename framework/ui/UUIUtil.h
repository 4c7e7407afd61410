#pragma once
#include <QObject>
#include <QString>

#include "common/src/base/UException.h"
#include "framework/core/URttiUtil.h"

class QWidget;

namespace UIUtil {

// The owner's descendant whose object name equals the name without regard to
// case; null when there is none.
QObject* FindComponentByName(const QObject* owner, const QString& name);
// As FindComponentByName; raises "Can not find '<name>' in '<owner>'" when missing.
QObject* FindRequiredComponent(const QObject* owner, const QString& name);
// Focuses the control only when it is enabled and visible.
void SetFocusSafely(QWidget* control);

// Raises when a found control is not of the class its bundle expects.
[[noreturn]] void ThrowControlClass(const QObject* control, const char* expected);

template <class T>
T* ControlAs(QObject* control, const char* expected) {
    if (!control)
        return nullptr;
    if (T* t = qobject_cast<T*>(control))
        return t;
    ThrowControlClass(control, expected);
}

// Typed lookups: a control of another class raises.
template <class T>
T* FindRequired(const QObject* owner, const QString& name) {
    return ControlAs<T>(FindRequiredComponent(owner, name), T::staticMetaObject.className());
}
template <class T>
T* FindOptional(const QObject* owner, const QString& name) {
    return ControlAs<T>(FindComponentByName(owner, name), T::staticMetaObject.className());
}

}  // namespace UIUtil

// The checked cast of bundles and models: none passes as none, the expected
// class or a subclass passes, anything else raises the cast error naming the
// declared class.
template <class T, class D>
T* DeclaredCast(D* object, const QString& declared) {
    if (!object)
        return nullptr;
    if (T* t = dynamic_cast<T*>(object))
        return t;
    throw Exception(TRttiUtil::CastErrorText(declared, T::StaticClassName(), object->ClassName()));
}

// The message of any exception (ours keep their text).
inline QString ExceptionText(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->Message();
    return QString::fromUtf8(e.what());
}
