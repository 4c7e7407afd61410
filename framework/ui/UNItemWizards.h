#pragma once
#include "framework/ui/UConvertWizard.h"

// What the wizards over the files of a folder share: the folder page, then,
// for file source types, the page that sets up how each file is read, shown
// with the folder's first file.
class TNItemWizard : public TConvertWizard {
    QUORLANE_CLASS(TNItemWizard)
public:
    bool HasFirstFilePage() const { return FHasFirstFilePage; }
    int SourceSetIndex() const { return FSourceSetIndex; }
    int FirstFileIndex() const { return FFirstFileIndex; }

protected:
    TNItemWizard(const TConvertTypeOptions& options);
    // The folder page, then the first-file page when CheckFirstFilePage finds one.
    void AddSourcePages() override;
    // Whether the source type without "Set" is a file source type: then a
    // first-file page follows the folder page.
    void CheckFirstFilePage();
    void BindSourceParts();
    // The folder page's step, then the first-file page's with its name and comment.
    void FillSourceSteps(const QString& firstFileStep, const QString& firstFileComment);

private:
    bool SourceSetNext();
    bool FirstFileNext();

    bool FHasFirstFilePage = false;
    QWidget* FSourceSetPage = nullptr;
    QWidget* FFirstFilePage = nullptr;
    int FSourceSetIndex = -1, FFirstFileIndex = -1;
};

// The files of a folder into one file: Open Source, Source Config, Target,
// Summary, Convert.
class TNTo1Wizard : public TNItemWizard {
    QUORLANE_CLASS(TNTo1Wizard)
public:
    explicit TNTo1Wizard(const TConvertTypeOptions& options);

protected:
    void AddMiddlePages() override {}
    void FillSteps() override;
    void BindParts() override;
    // Every item writes into the one destination.
    void AfterSessionCreated() override;
};

// The files of a folder into a folder, one output per file: Open Source,
// Config Source, Target, Map, Summary, Convert.
class TNToNWizard : public TNItemWizard {
    QUORLANE_CLASS(TNToNWizard)
public:
    explicit TNToNWizard(const TConvertTypeOptions& options);
    int MapIndex() const { return FMapIndex; }

protected:
    // The Map Items page.
    void AddMiddlePages() override;
    void FillSteps() override;
    void BindParts() override;
    bool DestPageNext() override;

private:
    bool ItemMapNext();
    QWidget* FMapPage = nullptr;
    int FMapIndex = -1;
};
