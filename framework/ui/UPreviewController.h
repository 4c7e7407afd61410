/*
 * Defines how the preview area is told of a changed source, a changed field map or a column to
 * show, with a variant that ignores all three. The options are plain pointers that are null until
 * set and are not freed here.
 */
#pragma once
#include "framework/ui/UDataConvertController.h"

class TDestOptions;
class TSourceOptions;

// Base of the preview area.
class TPreviewController : public TDataConvertController {
    QUORLANE_CLASS(TPreviewController)
public:
    void SetSourceOptions(TSourceOptions* options) { FSourceOptions = options; }
    void SetDestOptions(TDestOptions* options) { FDestOptions = options; }
    virtual void ShowColumn(int column) = 0;
    virtual void SourceChanged() = 0;
    virtual void FieldMapChanged() = 0;

protected:
    TSourceOptions* FSourceOptions = nullptr;
    TDestOptions* FDestOptions = nullptr;
};

// The preview of destinations that show none.
class TNullPreviewController : public TPreviewController {
    QUORLANE_CLASS(TNullPreviewController)
public:
    void ShowColumn(int) override {}
    void SourceChanged() override {}
    void FieldMapChanged() override {}
};
