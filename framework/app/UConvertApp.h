#pragma once
#include <memory>

#include "framework/app/UDataApp.h"
#include "framework/model/USessionObjectFactory.h"

class TDBLogonOption;

// The application of converting programs: owns the objects that conversions need.
// Creation is two-phase: the constructor registers the instance (a second one is
// refused with a silent abort), AfterConstruction creates the owned objects.
class TConvertApp : public TDataApp {
    QUORLANE_CLASS(TConvertApp)
public:
    TConvertApp();
    ~TConvertApp() override;
    void AfterConstruction() override;

    // Raises "TConvertApp not create." when there is no instance, and a cast
    // error when the instance is no TConvertApp.
    static TConvertApp* Instance();

    TSessionObjectFactory* Factory() const { return FSessionObjectFactory.get(); }
    // The window layer's batch-file creator and session manager, created by
    // name when that layer has registered them (none on the command line alone).
    TObject* BatchFileCreator() const { return FBatchFileCreator.get(); }
    TObject* SessionManager() const { return FSessionManager.get(); }

    virtual void CreateDBObjects() = 0;
    virtual void FreeDBObjects() = 0;
    virtual std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() = 0;
    // The logon options of the source and target databases; none without them.
    virtual TDBLogonOption* GetSourceDBLogon() const = 0;
    virtual TDBLogonOption* GetTargetDBLogon() const = 0;

private:
    std::unique_ptr<TSessionObjectFactory> FSessionObjectFactory;
    std::unique_ptr<TObject> FBatchFileCreator;
    std::unique_ptr<TObject> FSessionManager;
};
