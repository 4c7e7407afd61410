#pragma once

// Registers the RDF source options and reader by name.
void RegisterRdf();
