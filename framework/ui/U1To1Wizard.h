#pragma once
#include "framework/ui/UConvertWizard.h"

class TOpenUrlDlg;

// The wizard of a one-to-one conversion: Source, Target (destination and field
// map), Summary (rows, errors, log file) and Convert; a downloaded source has
// the Url page first. The source and target pages are the forms registered
// for the types.
class T1To1Wizard : public TConvertWizard {
    QUORLANE_CLASS(T1To1Wizard)
public:
    // Raises when a type of the options has no pages (see PagesMissing);
    // AfterConstruction builds the pages.
    explicit T1To1Wizard(const TConvertTypeOptions& options);

    // Why the options have no wizard here (empty: they have one).
    static QString PagesMissing(const TConvertTypeOptions& options);

    // The indices of the pages when the source is a file; a downloaded source
    // has the Url page first, before all of them.
    static constexpr int SourceIndex = 0, TargetIndex = 1, SummaryIndex = 2, ConvertIndex = 3;
    // The Url page (null when the source is a file).
    TOpenUrlDlg* UrlPage() const { return FUrlPage; }
    int SourcePageIndex() const { return FSourceIndex; }

protected:
    // The Url page when the source is downloaded, then the source page.
    void AddSourcePages() override;
    void AddMiddlePages() override {}
    void FillSteps() override;
    void BindParts() override;
    // A downloaded source: the Url page with the session's address and file,
    // shown modally; else the summary page.
    int ShowAfterLoad() override;
    // A downloaded source's pages wait for the file that Next on the Url page fetches.
    bool PagesWaitForSource() const override { return IsUrl(); }

private:
    bool IsUrl() const;
    bool UrlNext();
    bool SourceNext();

    TOpenUrlDlg* FUrlPage = nullptr;
    QWidget* FSourcePage = nullptr;
    int FSourceIndex = 0;
};
