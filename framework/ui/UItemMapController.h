#pragma once
#include <QStringList>

#include "framework/ui/UDataConvertController.h"

// Base of the item-map area.
class TItemMapController : public TDataConvertController {
    QUORLANE_CLASS(TItemMapController)
public:
    virtual void SourceSetChanged(QObject* sender) = 0;
    virtual void DestSetChanged(QObject* sender) = 0;
    // Passed on to the destination-item column after a run.
    virtual void AfterRun() = 0;
    // What a source change reset on the page since the last call, one line each.
    virtual QStringList TakeResetNotes() { return {}; }
};
