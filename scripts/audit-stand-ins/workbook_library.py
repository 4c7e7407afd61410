# The workbook library: zip and package containers, the SpreadsheetML elements
# and the workbook model.

# Containers, XML and utilities
_EVENT = ("an event of the element: assigned by the XLSX {0} ({1}); the element's stream class "
          "(spreadsheet/sml/SmlStreams.h) fires it under the generic name On{2}, which this name aliases")

CLASS_STAND_INS = {
    "TPointerMemoryStream": "a stream over memory it does not own, a raw-pointer mechanism: QBuffer over "
                            "QByteArray::fromRawData reads such memory in place here, and the empty .xls "
                            "workbook is built by XlsTemplateBytes rather than read from bytes held in the program",
}

_OPERATION_STAND_INS = {
    "TCT_MergeCells": {
        "OnReadMergeCell": _EVENT.format("reader", "XLSReadXLSXWorksheet.cpp", "Read"),
        "OnWriteMergeCell": _EVENT.format("writer", "XLSWriteXLSX5.cpp", "Write"),
    },
    "TCT_Hyperlinks": {
        "OnReadHyperlink": _EVENT.format("reader", "XLSReadXLSXWorksheet.cpp", "Read"),
        "OnWriteHyperlink": _EVENT.format("writer", "XLSWriteXLSX5.cpp", "Write"),
    },
    "TCT_DefinedNames": {
        "OnReadName": _EVENT.format("reader", "XLSReadXLSXPackage.cpp", "Read"),
        "OnWriteName": _EVENT.format("writer", "XLSWriteWorkbook5.cpp", "Write"),
    },
}

FREE_STAND_INS = {
    "Application": "the Application element of docProps/app.xml, which the writer fills; no operation",
}

NO_CALLER_NEEDED = {
    "LoadFromStreamLenient": "the second parse of the XML reader: \"No reader of the system calls it\"",
}

# Other areas

OPERATION_STAND_INS = dict(_OPERATION_STAND_INS)
OPERATION_STAND_INS.update({
    "TXc12DataSST": {
        "EscapeText": "texts are kept as the source holds them; the package's XML writer, a layer below the model, "
                      "escapes a text that looks like an _xHHHH_ escape when it writes it",
    },
})
