/*
 * Routes control signals through replaceable handlers. SetEvent finds or makes a gate and connects
 * it once; a signal then runs Fire, which calls the handler the gate holds at that moment.
 * DisableEvents moves the handlers of registered events into FEventMap and EnableEvents brings
 * them back. An event set with SetEvent but not registered keeps its handler meanwhile, though
 * DoChange still holds back the view's OnChange.
 */
#include "framework/ui/UDataConvertView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include "common/src/base/UException.h"

namespace {

QString KeyOf(const QObject* control, const QString& eventName) {
    return control->objectName() + QLatin1Char('.') + eventName;
}

}  // namespace

TDataConvertView::TDataConvertView()
    : FContext(std::make_unique<QObject>()), FEventMap(std::make_unique<TNotifyEventMap>()) {}

TDataConvertView::~TDataConvertView() {
    // Members die in reverse order of declaration, so without this reset FGates would go before
    // FContext while the connections still point at the gates.
    FContext.reset();  // disconnects every gate before the gates go
}

void TDataConvertView::RegisterEvent(QObject* control, const QString& eventName) {
    FRegistered.append({KeyOf(control, eventName), control});
}

void TDataConvertView::DisableEvents() {
    for (const auto& [key, control] : FRegistered) {
        // The key starts with the object name and a dot, so the cut is at index 0:
        // "cbbEncoding.OnChange" loses 11 + 1 characters and leaves "OnChange". The control must
        // keep the object name it had in RegisterEvent.
        const QString eventName = QString(key).remove(key.indexOf(control->objectName() + QLatin1Char('.')),
                                                      control->objectName().size() + 1);
        FEventMap->Put(key, GetEvent(control, eventName));
        // The empty handler leaves the gate and its Qt connection in place. A second DisableEvents
        // would now read back empty handlers, so calls must alternate with EnableEvents.
        SetEvent(control, eventName, {});
    }
    FEventsDisabled = true;
}

void TDataConvertView::EnableEvents() {
    for (const auto& [key, control] : FRegistered) {
        const QString eventName = QString(key).remove(key.indexOf(control->objectName() + QLatin1Char('.')),
                                                      control->objectName().size() + 1);
        // Puts back the saved handler, so one set on a registered event while events were off is
        // replaced here.
        SetEvent(control, eventName, FEventMap->Get(key));
    }
    FEventsDisabled = false;
}

void TDataConvertView::Quietly(const std::function<void()>& work) {
    // A nested call just runs its work; turning the events on again is left to whoever turned them
    // off.
    if (FEventsDisabled) {
        work();
        return;
    }
    DisableEvents();
    try {
        work();
    } catch (...) {
        // Events come back on failure too, or the view would stay silent after an exception.
        EnableEvents();
        throw;
    }
    EnableEvents();
}

void TDataConvertView::DoChange(QObject* sender) {
    // Values the program puts in while the events are off (a session being
    // loaded) are no change: the pages after this one load their own values.
    if (OnChange && !FEventsDisabled)
        OnChange(sender);
}

TDataConvertView::TGate* TDataConvertView::FindGate(const QObject* control, const QString& eventName) const {
    for (const auto& gate : FGates)
        if (gate->Control == control && gate->EventName.compare(eventName, Qt::CaseInsensitive) == 0)
            return gate.get();
    return nullptr;
}

void TDataConvertView::SetEvent(QObject* control, const QString& eventName, TNotifyEvent handler) {
    TGate* gate = FindGate(control, eventName);
    if (!gate) {
        auto made = std::make_unique<TGate>();
        made->Control = control;
        made->EventName = eventName;
        // Connecting before the gate is stored means that an unknown event throws and leaves no
        // gate behind. The lambdas hold the gate's address, which stays valid as FGates grows
        // because the vector holds pointers.
        Connect(made.get());
        gate = made.get();
        FGates.push_back(std::move(made));
    }
    gate->Handler = std::move(handler);
}

TNotifyEvent TDataConvertView::GetEvent(QObject* control, const QString& eventName) const {
    const TGate* gate = FindGate(control, eventName);
    return gate ? gate->Handler : TNotifyEvent();
}

void TDataConvertView::Fire(TGate* gate) {
    // Calls a copy, so a handler may replace or clear its own gate's handler while it runs.
    if (TNotifyEvent handler = gate->Handler)
        handler(gate->Control);
}

void TDataConvertView::Connect(TGate* gate) {
    QObject* control = gate->Control;
    QObject* context = FContext.get();
    const bool change = gate->EventName.compare(QStringLiteral("OnChange"), Qt::CaseInsensitive) == 0;
    const bool click = gate->EventName.compare(QStringLiteral("OnClick"), Qt::CaseInsensitive) == 0;
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && (change || click)) {
        // A pick in an editable combo box changes its text first; that change has fired already.
        QObject::connect(combo, &QComboBox::editTextChanged, context, [gate] {
            gate->EditTextFired = true;
            Fire(gate);
        });
        // A combo box that is not editable sends no text signal, so its flag stays false and each
        // pick fires here.
        QObject::connect(combo, &QComboBox::activated, context, [gate] {
            if (std::exchange(gate->EditTextFired, false))
                return;
            Fire(gate);
        });
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && change) {
        QObject::connect(edit, &QLineEdit::textChanged, context, [gate] { Fire(gate); });
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control); spin && change) {
        QObject::connect(spin, &QSpinBox::valueChanged, context, [gate] { Fire(gate); });
        return;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control); spin && change) {
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, context, [gate] { Fire(gate); });
        return;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control); memo && change) {
        QObject::connect(memo, &QPlainTextEdit::textChanged, context, [gate] { Fire(gate); });
        return;
    }
    if (auto* memo = qobject_cast<QTextEdit*>(control); memo && change) {
        QObject::connect(memo, &QTextEdit::textChanged, context, [gate] { Fire(gate); });
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && (change || click)) {
        // The toggled signal also reports a radio button switched off by its neighbour, which
        // clicked would miss; a plain button has no state to report.
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            QObject::connect(button, &QAbstractButton::toggled, context, [gate] { Fire(gate); });
        else
            QObject::connect(button, &QAbstractButton::clicked, context, [gate] { Fire(gate); });
        return;
    }
    throw Exception(QStringLiteral("Can not find event '") + gate->EventName + QStringLiteral("' of '") +
                    control->objectName() + QStringLiteral("'"));
}
