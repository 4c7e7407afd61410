# Stand-ins shared by every area: the window library's mechanisms that Qt and
# C++ do otherwise.

FREE_STAND_INS = {
    "FormCreate": "the window's constructor does the form's start (Qt has no create event)",
    "FormDestroy": "the window's destructor and its owned members free what the form's end frees",
    "FormClose": "the window's closeEvent, or the dialog's done(), does the step",
}

# Steps that the documents give in a form that loses or corrupts data; the
# program does the sound step by other means.
FREE_STAND_INS.update({
    "GetFileModifiedTime": "the XML, JSON, RDF and line-count caches judge a file by its size and its last-write "
                           "time to the nanosecond (FileVersionOf): a time text to the second would keep a stale "
                           "tree after two writes within one second that keep the size",
    "DropTrailingChar": "the N-Triples line steps cut a term at its first \">\" and so corrupt a literal that holds "
                        "one; the loader's grammar scan (ParseNTriplesLine) reads each term to its own end",
    "IsEmailAddress": "the N-Triples line steps take an \"@\" for a language tag unless the text looks like an "
                      "address, which corrupts literals holding \"@\"; the grammar scan reads a tag only after a "
                      "closing quote",
})

NO_CALLER_NEEDED = globals().get("NO_CALLER_NEEDED", {})
NO_CALLER_NEEDED.update({
    "ShowColumn": "the preview's wiring hands it the source and field-map changes only; no section gives the "
                  "column step a caller, and the grid preview belongs to a destination type this program does "
                  "not register",
})
