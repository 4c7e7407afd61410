#pragma once

// Registers the window's own page bundles and controllers (columns, items, rows, preview, folders, the convert page), the folder page form, the batch files and the session manager.
void RegisterFrameworkUI();
