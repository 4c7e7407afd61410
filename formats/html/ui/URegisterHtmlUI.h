#pragma once

// Registers the HTML page bundle, its controller and the page forms of HTML and file-set destinations.
void RegisterHtmlUI();
