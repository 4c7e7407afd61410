#pragma once

// Registers the database logon forms, the SQL page bundle, its controller and its page forms.
void RegisterSqlUI();
