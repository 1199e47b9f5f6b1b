#pragma once

#include <QString>

#include <atomic>
#include <initializer_list>

// A third-party library opened on first use instead of named by our own
// library: each one we link is mapped and relocated on every start, before
// the first window, whether or not the user ever exports, zips or hashes.
// A lazily opened library stays open for the life of the process (pointers
// into it may be kept anywhere).
namespace shared_library {

// Opens the first of the given file names that the loader finds. Throws
// AppError (io) naming `what` and the loader's reason when none opens.
void *open(std::initializer_list<const char *> fileNames, const QString &what);

// The address of `name` in `library`; throws AppError (io) when it is missing.
void *symbol(void *library, const char *name, const QString &what);

} // namespace shared_library

// Declares one member per function of the list, typed like the library's own
// declaration, and binds them all from an open library.
#define ORVANTA_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define ORVANTA_LIBRARY_BIND(name)                                                                       \
    functions.name = reinterpret_cast<decltype(&::name)>(shared_library::symbol(library, #name, what));
