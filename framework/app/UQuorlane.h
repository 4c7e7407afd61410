#pragma once
#include "framework/app/UDBConvertApp.h"

// The product's application class, the only one that is instantiated.
class TQuorlane : public TDBConvertApp {
    QUORLANE_CLASS(TQuorlane)
public:
    // Creates the application object on the first call; later calls return it.
    static TQuorlane* Instance();
    // Frees the application object (the end of the program).
    static void FreeInstance();

    void Init() override;
    int RunGUI() override;
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override;
    void GetSourceDBType() override { FSourceDBType.clear(); }
    void GetTargetDBType() override { FTargetDBType.clear(); }
};
