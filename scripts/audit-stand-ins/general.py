# Stand-ins shared by every area: the window library's mechanisms that Qt and
# C++ do otherwise.

FREE_STAND_INS = {
    "FormCreate": "the window's constructor does the form's start (Qt has no create event)",
    "FormDestroy": "the window's destructor and its owned members free what the form's end frees",
    "FormClose": "the window's closeEvent, or the dialog's done(), does the step",
}
