#pragma once

// Registers the XML source and destination options by name.
void RegisterXml();
