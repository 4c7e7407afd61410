/*
 * Makes TIniSourceOptions known to the type registry through one registration call.
 */
#include "formats/ini/URegisterIni.h"

#include "formats/ini/UIniSourceOptions.h"
#include "framework/core/URttiUtil.h"

void RegisterIni() { TRttiUtil::RegisterType<TIniSourceOptions>(); }
