#pragma once

// Makes the JSON destination options creatable by their qualified names;
// harmless when called again.
void RegisterJsonExportClasses();
