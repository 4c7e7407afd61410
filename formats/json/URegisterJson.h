#pragma once

// Registers the JSON source and destination options by name.
void RegisterJson();
