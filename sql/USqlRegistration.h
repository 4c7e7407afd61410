#pragma once

// Makes the SQL destination, the eight dialect helpers and the eight date
// parsers creatable by their qualified names, and loads the database
// settings of config.ini; harmless when called again.
void RegisterSqlFormat();
