#pragma once
#include <QString>
#include <memory>

#include "common/src/base/UObject.h"

#include "framework/core/UOutputer.h"

class TTaskSession;

// Abstract base of the session object factory: the application creates one at
// start-up and every part that builds session objects by type name reaches it.
class TSessionObjectFactory : public TObject {
    QUORLANE_CLASS(TSessionObjectFactory)
public:
    virtual bool IsSessionFile(const QString& fileName) const = 0;
    // Reads the convert type of the file, builds the session and loads it.
    virtual std::unique_ptr<TTaskSession> LoadSession(const QString& fileName) = 0;
    // The session executor, created by its class name
    // "UConvertSessionExecutor.TConvertSessionExecutor".
    virtual std::unique_ptr<TObject> NewExecutor(const QString& sessionFileName) = 0;
    virtual std::unique_ptr<TOutputer> NewOutputer(const QString& sessionFileName, const QString& logFileName) = 0;
};

// The program-wide session object factory, set when the application object is
// made; every part that creates session objects by type name reads it.
extern TSessionObjectFactory* SessionObjectFactory;
