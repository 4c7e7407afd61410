# The XML, JSON, HTML and RDF libraries, readers and writers.

# RDF
# (added to the tables above, not replacing them)
globals().setdefault("FREE_STAND_INS", {}).update({
    "StripTrailingComment": (
        "the Turtle, N3 and N-Triples loaders take their comments out in the statement scan of their grammar "
        "(TTurtleParser::ScanPending, TScan::Comment), which knows whether a \"#\" stands inside an IRI or a "
        "literal, also one that goes on over several lines; cutting each line on its own would cut such a "
        "literal and lose its text"),
})
globals().setdefault("OPERATION_STAND_INS", {}).setdefault("TXmlNode", {}).update({
    "GetContainers": (
        "the RDF/XML loader reads each child of the root element as the parser finishes it (the document's "
        "OnNodeLoaded) and lets its elements go, so the root's containers are never walked by position; the "
        "children of a resource are walked in one pass over its nodes, where GetContainers, which counts from "
        "the first child on every call, would take time in the square of their number"),
})
