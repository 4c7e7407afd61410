#pragma once

// Registers the INI source options by name.
void RegisterIni();
