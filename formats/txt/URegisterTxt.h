#pragma once

// Registers the delimited-text source and destination options by name.
void RegisterTxt();
