#pragma once
#include "framework/ui/UDataConvertController.h"

class TSourceOptions;

// Base of the controllers of a file format's export settings.
class TFileExportController : public TDataConvertController {
    QUORLANE_CLASS(TFileExportController)
public:
    // The destination file's name changed; ignored here.
    virtual void DestFileChanged(const QString& fileName) { (void)fileName; }
    // The conversion's source changed; ignored here.
    virtual void SourceChanged(TSourceOptions* source) { (void)source; }
};
