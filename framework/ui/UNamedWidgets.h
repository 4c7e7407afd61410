/*
 * Helpers that create child controls and set their object names, so that they can be found by name
 * later.
 */
#pragma once
#include <QComboBox>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>
#include <utility>

// Child controls made with the object names that the page bundles look up.
namespace named_widgets {

// The parent goes last, as Qt widget constructors expect: Named<QLabel>(p, "x", text) calls
// QLabel(text, p).
template <class T, class... A>
T* Named(QWidget* parent, const char* name, A&&... args) {
    auto* widget = new T(std::forward<A>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QSpinBox* Spin(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* spin = Named<QSpinBox>(parent, name);
    // A new spin box holds 0, so a range of 1 to 10 makes it start at 1.
    spin->setRange(minimum, maximum);
    return spin;
}

inline QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* combo = Named<QComboBox>(parent, name);
    combo->setEditable(editable);
    combo->addItems(items);
    return combo;
}

}  // namespace named_widgets
