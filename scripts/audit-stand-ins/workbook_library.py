# The workbook library: zip and package containers, the SpreadsheetML elements
# and the workbook model.

# Containers, XML and utilities
CLASS_STAND_INS = {
    "TPointerMemoryStream": "a stream over memory it does not own, a raw-pointer mechanism: QBuffer over "
                            "QByteArray::fromRawData reads such memory in place here, and the empty .xls "
                            "workbook is built by XlsTemplateBytes rather than read from bytes held in the program",
}

FREE_STAND_INS = {
    "Application": "the Application element of docProps/app.xml, which the writer fills; no operation",
}

NO_CALLER_NEEDED = {
    "LoadFromStreamLenient": "the second parse of the XML reader: \"No reader of the system calls it\"",
}

# Other areas

OPERATION_STAND_INS = {
    "TXc12DataSST": {
        "EscapeText": "texts are kept as the source holds them; the package's XML writer, a layer below the model, "
                      "escapes a text that looks like an _xHHHH_ escape when it writes it",
    },
}

# Styles, model and elements
# The area editing operations serve the row, column and range edits of the
# workbook interface, whose callers "are not described here": no conversion
# moves, copies or combines areas.
_AREA_EDIT = "an area edit for the workbook interface's row, column and range operations, whose callers \"are " \
             "not described here\"; no conversion edits areas"
NO_CALLER_NEEDED.update({
    name: _AREA_EDIT
    for name in ("CombineArea", "CopyAreas", "Move", "MoveAreas", "TCellArea.ContainsStrictly",
                 "TBaseCellAreas.ClipArea", "TBaseCellAreas.TryExtend", "TCellAreas.MoveAreas")
})

# Pivot caches are owned by their list and the pivot tables point at them; the
# count of the tables that use a cache frees nothing.
OPERATION_STAND_INS.setdefault("TXLSPivotCacheDefinition", {}).update({
    "RefCount": "a reference count: the cache list owns its caches and frees them with the workbook, so the count "
                "of the pivot tables that use a cache (raised by AddRef) decides nothing",
})
