#pragma once
#include "framework/ui/UConvertWizard.h"

// What the wizards over the files of a folder share: the folder page, then,
// for file source types, the page that sets up how each file is read, shown
// with the folder's first file.
class TNItemWizard : public TConvertWizard {
public:
    bool HasFirstFilePage() const { return FHasFirstFilePage; }
    int SourceSetIndex() const { return FSourceSetIndex; }
    int FirstFileIndex() const { return FFirstFileIndex; }

protected:
    TNItemWizard(const TConvertTypeOptions& options, QWidget* owner);
    // The folder page and the first-file page with the step names of the shape.
    void AddSourcePages(const QString& firstFileStep, const QString& firstFileComment);
    void BindSourceParts();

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
public:
    explicit TNTo1Wizard(const TConvertTypeOptions& options, QWidget* owner = nullptr);
};

// The files of a folder into a folder, one output per file: Open Source,
// Config Source, Target, Map, Summary, Convert.
class TNToNWizard : public TNItemWizard {
public:
    explicit TNToNWizard(const TConvertTypeOptions& options, QWidget* owner = nullptr);
    int MapIndex() const { return FMapIndex; }

protected:
    bool DestPageNext() override;

private:
    bool ItemMapNext();
    int FMapIndex = -1;
};
