#pragma once

// Registers the Excel page bundles, controllers and page forms.
void RegisterExcelUI();
