#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "common/src/base/UObject.h"
#include "framework/ui/UNotifyEventMap.h"

// Wraps the controls of one page area. Control events go through gates: each
// named event of a control ("OnChange", "OnClick") is one Qt connection calling
// the gate's current handler, which DisableEvents swaps out and EnableEvents
// puts back, so a view can fill its controls without hearing itself.
//
// Signals per event: edits and memos textChanged; combo boxes activated and
// editTextChanged; check and radio boxes toggled; spin boxes valueChanged;
// buttons clicked.
class TDataConvertView : public TObject {
    QUORLANE_CLASS(TDataConvertView)
public:
    TDataConvertView();
    ~TDataConvertView() override;

    TNotifyEvent OnChange;

    // True when the area's input is acceptable; a failing view has already
    // shown its message and focused the control.
    virtual bool Validate() { return true; }

    // The event stays silent between DisableEvents and EnableEvents.
    void RegisterEvent(QObject* control, const QString& eventName);
    void DisableEvents();
    void EnableEvents();
    bool EventsDisabled() const { return FEventsDisabled; }
    // Runs the work with events suspended, unless they already are.
    void Quietly(const std::function<void()>& work);
    void DoChange(QObject* sender);

    // The handler of a control's named event (the first call connects the control).
    void SetEvent(QObject* control, const QString& eventName, TNotifyEvent handler);
    TNotifyEvent GetEvent(QObject* control, const QString& eventName) const;

    const TNotifyEventMap& EventMap() const { return *FEventMap; }

private:
    struct TGate {
        QObject* Control = nullptr;
        QString EventName;
        TNotifyEvent Handler;
        bool EditTextFired = false;  // an editable combo's text change already fired
    };
    TGate* FindGate(const QObject* control, const QString& eventName) const;
    void Connect(TGate* gate);
    static void Fire(TGate* gate);

    std::unique_ptr<QObject> FContext;  // ends every connection with the view
    std::vector<std::unique_ptr<TGate>> FGates;
    QList<QPair<QString, QObject*>> FRegistered;
    std::unique_ptr<TNotifyEventMap> FEventMap;
    bool FEventsDisabled = false;
};
