/*
 * Registers the source options class through a function-local static, whose initializer the
 * language runs only once.
 */
#include "formats/json/UJsonRegistration.h"

#include "formats/json/UJsonSourceOptions.h"
#include "framework/model/URttiUtil.h"

void RegisterJsonFormat() {
    static const bool registered = [] {
        TRttiUtil::RegisterType<TJsonSourceOptions>();
        return true;
    }();
    (void)registered;
}
