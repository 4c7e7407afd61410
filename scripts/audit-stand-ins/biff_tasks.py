# The workbook component, the .xls and .xlsx readers and writers, the Excel
# pages and the scheduled tasks.

CLASS_STAND_INS = {
    "TMD5": "MD5 digests of the workbook encryption come from the system crypto library (TXLSCrypt::MD5)",
    "TIdleTime": "the Task Scheduler's idle-wait record; a systemd user timer has no idle condition, and the "
                 "Settings tab shows the idle settings disabled with that reason",
}

OPERATION_STAND_INS = {
    "TXLSStream": {
        "BeginContinueRead": "records are read whole by their own lengths; CONTINUE records are joined by the readers "
                             "that need them (shared strings, long texts, names) or kept as records to write back, "
                             "instead of a read by count that takes every record to be 8224 bytes long",
        "EndContinueRead": "the same: no read by count runs across records",
        "ResetRecordPos": "the same: no read by count runs across records",
        "ReadHeaderContinued": "the same: no read by count runs across records",
    },
}

# the property that the destination's road writes: its setter
OPERATION_OWN_NAMES = {
    ("TXLSWorksheet", "AsString"): "SetAsString",
}
