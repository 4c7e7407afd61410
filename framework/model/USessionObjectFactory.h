#pragma once
#include <QString>

#include "framework/core/UObject.h"

// Abstract base of the session object factory: the application creates one at
// start-up and every part that builds session objects by type name reaches it.
class TSessionObjectFactory : public TObject {
    QUORLANE_CLASS(TSessionObjectFactory)
public:
    virtual bool IsSessionFile(const QString& fileName) const = 0;
};
