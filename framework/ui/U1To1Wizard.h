#pragma once
#include "framework/ui/UConvertWizard.h"

class TOpenUrlDlg;

// The wizard of a one-to-one conversion: Source, Target (destination and field
// map), Summary (rows, errors, log file) and Convert; a downloaded source has
// the Url page first. The source and target pages are the forms registered
// for the types.
class T1To1Wizard : public TConvertWizard {
public:
    // Builds every page, binds the bundles and makes the controllers; nothing
    // shows yet. Raises when a type of the options has no pages (see PagesMissing).
    explicit T1To1Wizard(const TConvertTypeOptions& options, QWidget* owner = nullptr);

    // Why the options have no wizard here (empty: they have one).
    static QString PagesMissing(const TConvertTypeOptions& options);

    // The indices of the pages when the source is a file; a downloaded source
    // has the Url page first, before all of them.
    static constexpr int SourceIndex = 0, TargetIndex = 1, SummaryIndex = 2, ConvertIndex = 3;
    // The Url page (null when the source is a file).
    TOpenUrlDlg* UrlPage() const { return FUrlPage; }
    int SourcePageIndex() const { return FSourceIndex; }

protected:
    // A downloaded source: the Url page with the session's address and file,
    // shown modally; else the summary page.
    int ShowAfterLoad() override;

private:
    bool UrlNext();
    bool SourceNext();

    TOpenUrlDlg* FUrlPage = nullptr;
    int FSourceIndex = 0;
};
