/*
 * Holds the one definition of the program-wide factory pointer, null until assigned.
 */
#include "framework/model/USessionObjectFactory.h"

TSessionObjectFactory* SessionObjectFactory = nullptr;
