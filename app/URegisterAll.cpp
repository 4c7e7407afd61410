/*
 * Fills the registries in two steps, headless classes before the window's.
 */
#include "app/URegisterAll.h"

void RegisterAll() {
    RegisterHeadless();
    RegisterWindow();
}
