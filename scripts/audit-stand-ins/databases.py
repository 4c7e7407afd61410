# The SQL writers, database settings, logons and password encryption.
