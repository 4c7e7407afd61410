#pragma once

// Makes the JSON format's classes creatable by their qualified names (the
// source options today); harmless when called again.
void RegisterJsonFormat();
