#pragma once

// Makes the XML source classes creatable by their qualified names; harmless
// when called again.
void RegisterXmlFormat();
