// Keeps the migrate library non-empty while its units are being added.
