/*
 * Routes the status's callbacks to this outputer's virtual handlers. The lambdas hold a bare this,
 * so the outputer must live as long as they can fire.
 */
#include "framework/core/UConvertOutputer.h"

void TConvertOutputer::BindStatusEvents() {
    if (!FStatus)
        return;
    FStatus->OnError = [this](TConvertStatus*) { OnError(); };
    FStatus->OnErrorLimit = [this](TConvertStatus*) { OnErrorLimit(); };
    FStatus->OnStart = [this](TConvertStatus*) { OnStart(); };
    FStatus->OnEnd = [this](TConvertStatus*) { OnEnd(); };
    FStatus->OnProgress = [this](TConvertStatus*) { OnProgress(); };
    FStatus->OnStepProgress = [this](TConvertStatus*) { OnStepProgress(); };
}
