#pragma once

// Makes the HTML destination options creatable by their qualified names;
// harmless when called again.
void RegisterHtmlFormatClasses();
