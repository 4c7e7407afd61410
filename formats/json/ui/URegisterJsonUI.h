#pragma once

// Registers the JSON page bundles, controllers and page forms.
void RegisterJsonUI();
