#pragma once
#include "framework/ui/UDestPageForm.h"

// The SQL destination page: file, encoding, database type, table, mode and
// the key of update and upsert statements.
class TSaveSqlDlg : public TDestPageForm {
public:
    explicit TSaveSqlDlg(QWidget* parent = nullptr);
};

// The SQL page of a set of output files: folder, encoding and database type;
// each file inserts into the table named after its source.
class TSaveSqlSetDlg : public TDestPageForm {
public:
    explicit TSaveSqlSetDlg(QWidget* parent = nullptr);
};
