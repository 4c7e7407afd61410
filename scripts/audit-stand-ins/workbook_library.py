# The workbook library: zip and package containers, the SpreadsheetML elements
# and the workbook model.

OPERATION_STAND_INS = {
    "TXc12DataSST": {
        "EscapeText": "texts are kept as the source holds them; the package's XML writer, a layer below the model, "
                      "escapes a text that looks like an _xHHHH_ escape when it writes it",
    },
}
