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

# Workbook component, XLSX, Excel pages and tasks

FREE_STAND_INS = {
    "AsFmtString": "a read-only property of the worksheet; C++ has no properties: its reader "
                   "TXLSWorksheet::GetAsFmtString does the step, called by the native workbook access's CellValue",
    "AsFloat": "a write-only property of the worksheet; its writer TXLSWorksheet::SetAsFloat does the step, called "
               "by the Excel writer's WriteCell",
    "SourceFile": "a key of the session file (\"SourceFile\") that the file source's options write, not an operation",
    "TfrmTaskAccount": "the class of the account dialog (tasks/ui/UAccountDetails.h), read as an operation where "
                       "a sentence begins with it",
    "IdleTime": "the Task Scheduler's idle-wait record of a task (TIdleTime); a systemd user timer has no idle "
                "condition: the first interface's idle fields are kept as the task's idle time properties "
                "(tpIdleDuration, tpIdleWait), which the store reports as not held",
}

OPERATION_OWN_NAMES.update({
    # the summary of the workbook component names the class factory's operation otherwise
    ("TXLSClassFactory", "CreateAClass"): "CreateObject",
})

OPERATION_HOMES = {
    "TNewTaskWizard": ("TTriggerPanels", "the trigger detail panels, which the wizard shares with the properties "
                                         "dialog, hold the handlers of the details page"),
}

NO_CALLER_NEEDED = {
    "TXLSComponent5.ComponentVersion": "a published property that nothing reads: \"The program sets Filename, Version, "
                                       "DirectRead and DirectWrite, calls Read and Write, and works on the "
                                       "worksheets\"",
    "InsertPicture": "no conversion places pictures: \"The program sets Filename, Version, DirectRead and "
                     "DirectWrite, calls Read and Write, and works on the worksheets; it assigns none of the "
                     "events\"; the worksheet's drawing forwards to it (TXLSWorksheet::InsertPicture)",
    "TXLSWorkbook.InsertPicture": "the same",
    "TXLSFormattedObj.ApplyXF": "\"Of all this, the system relies on one path: the style that a written value gets "
                                "comes from the column object\"; the range operations call it",
    "TXLSCell.ApplyXF": "the same",
    "TXLSRow.ApplyXF": "the same",
    "TXLSColumn.ApplyXF": "the same, and \"The system itself adds no column record\"",
    "TXLSColumn.InitRecord": "\"The system itself adds no column record\"; TXLSColumn::ApplyXF calls it",
    "TXLSColumn.SplitRecord": "the same",
}
