/*
 * Loads SQLite at run time and gives callers one shared table of its functions. The function-local
 * static keeps the outcome: the first call opens the library and binds the names, and later calls
 * get the same table or throw again with the same reason. No set-up function is passed, so success
 * rests on loading and binding alone.
 */
#include "platform/USqliteLibrary.h"

#include <QString>

#include "common/src/base/UException.h"
#include "platform/USharedLibrary.h"

const TSqliteApi& Sqlite() {
    static TOnDemandLibrary<TSqliteApi> sqlite("libsqlite3.so.0", [](TSharedLibrary& library, TSqliteApi& api) {
        // Bind casts to the field's own type, so the compiler cannot notice a field paired with
        // the wrong name. A name not found does not stop the list, and the error keeps the first
        // one missing.
        library.Bind(api.bind_int64, "sqlite3_bind_int64");
        library.Bind(api.bind_null, "sqlite3_bind_null");
        library.Bind(api.bind_parameter_count, "sqlite3_bind_parameter_count");
        library.Bind(api.bind_text, "sqlite3_bind_text");
        library.Bind(api.bind_text16, "sqlite3_bind_text16");
        library.Bind(api.clear_bindings, "sqlite3_clear_bindings");
        library.Bind(api.close, "sqlite3_close");
        library.Bind(api.column_blob, "sqlite3_column_blob");
        library.Bind(api.column_bytes, "sqlite3_column_bytes");
        library.Bind(api.column_bytes16, "sqlite3_column_bytes16");
        library.Bind(api.column_count, "sqlite3_column_count");
        library.Bind(api.column_double, "sqlite3_column_double");
        library.Bind(api.column_int64, "sqlite3_column_int64");
        library.Bind(api.column_name, "sqlite3_column_name");
        library.Bind(api.column_text, "sqlite3_column_text");
        library.Bind(api.column_text16, "sqlite3_column_text16");
        library.Bind(api.column_type, "sqlite3_column_type");
        library.Bind(api.errmsg, "sqlite3_errmsg");
        library.Bind(api.errstr, "sqlite3_errstr");
        library.Bind(api.exec, "sqlite3_exec");
        library.Bind(api.finalize, "sqlite3_finalize");
        library.Bind(api.free, "sqlite3_free");
        library.Bind(api.open_v2, "sqlite3_open_v2");
        library.Bind(api.prepare16_v2, "sqlite3_prepare16_v2");
        library.Bind(api.prepare_v2, "sqlite3_prepare_v2");
        library.Bind(api.reset, "sqlite3_reset");
        library.Bind(api.step, "sqlite3_step");
    });
    QString failure;
    const TSqliteApi* api = sqlite.Get(failure);
    // One missing function refuses the whole table, so callers need not test single pointers for
    // null.
    if (!api)
        throw Exception(QStringLiteral("SQLite error: ") + failure);
    return *api;
}
