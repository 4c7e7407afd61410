#pragma once

// Registers the RDF source page bundle, its controller and its page form.
void RegisterRdfUI();
