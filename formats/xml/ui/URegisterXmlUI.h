#pragma once

// Registers the XML page bundles, controllers and page forms.
void RegisterXmlUI();
