#pragma once

// Makes the RDF source classes creatable by name (source type "Rdf");
// registering twice is harmless.
void RegisterRdfFormat();
