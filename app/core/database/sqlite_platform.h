#pragma once

// Loads and proves the SQLite engine (an in-memory database is opened and
// closed). Each start-up path calls it once before any database is opened;
// a failure is thrown to the start-up code.
void initSqliteForPlatform();
