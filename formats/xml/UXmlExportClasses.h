#pragma once

// Makes the XML destination options creatable by their qualified names;
// harmless when called again.
void RegisterXmlExportClasses();
