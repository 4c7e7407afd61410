# The XML, JSON, HTML and RDF libraries, readers and writers.
