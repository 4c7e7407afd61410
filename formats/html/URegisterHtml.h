#pragma once

// Registers the HTML destination options by name.
void RegisterHtml();
