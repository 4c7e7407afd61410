#include "framework/model/USessionObjectFactory.h"

namespace {
TSessionObjectFactory* GFactory = nullptr;
}

TSessionObjectFactory* SessionObjectFactory() { return GFactory; }
void SetSessionObjectFactory(TSessionObjectFactory* factory) { GFactory = factory; }
