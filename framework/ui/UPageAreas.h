#pragma once
#include <QWidget>

// The page areas of a conversion: widgets whose child controls carry the
// names that the area bundles look up. A wizard page puts one or more of them
// on its form; a bundle binds to the area or to the whole page.

// The column mapping grid; the map-columns box on pages of file sets.
class TFieldMapPageArea : public QWidget {
public:
    explicit TFieldMapPageArea(QWidget* parent = nullptr, bool withMapColumns = false, bool withNumericColumn = true);
};

// The "Map Items" grid of conversions of many items.
class TItemMapPageArea : public QWidget {
public:
    explicit TItemMapPageArea(QWidget* parent = nullptr);
};
// The Map Items page form.
using TItemMapDlg = TItemMapPageArea;

// Rows to convert.
class TRowsSelectPageArea : public QWidget {
public:
    explicit TRowsSelectPageArea(QWidget* parent = nullptr);
};

// Errors to allow and the log file.
class TMiscPageArea : public QWidget {
public:
    explicit TMiscPageArea(QWidget* parent = nullptr);
};

// Progress, messages, output memo and the view button of the convert page.
class TExecutePageArea : public QWidget {
public:
    explicit TExecutePageArea(QWidget* parent = nullptr);
};

// The preview grid of the summary page.
class TGridPreviewPageArea : public QWidget {
public:
    explicit TGridPreviewPageArea(QWidget* parent = nullptr);
};
