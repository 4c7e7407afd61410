#pragma once

// Registers the framework's own options (folder choice, file destination, folder containers) and the conversion engine.
void RegisterFramework();
