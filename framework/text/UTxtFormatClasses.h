#pragma once

// Makes the delimited-text options creatable by their qualified names;
// harmless when called again.
void RegisterTxtFormatClasses();
