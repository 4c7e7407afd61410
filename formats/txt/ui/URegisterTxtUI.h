#pragma once

// Registers the delimited-text page bundles, controllers and page forms.
void RegisterTxtUI();
