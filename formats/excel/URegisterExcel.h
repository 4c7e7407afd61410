#pragma once

// Registers the Excel source and destination options by name.
void RegisterExcel();
