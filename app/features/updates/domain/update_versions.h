#pragma once

#include <QString>

// The two version rules of updates. Versions are read as Semantic Versioning
// (major.minor.patch, pre-release after "-", build after "+"); texts that do
// not read so fall back to plain text comparison.

// True when the published version is later than the installed one. An empty
// published version is never newer; anything is newer than an empty
// installed version; build metadata does not count.
bool isPublishedVersionNewer(const QString &published, const QString &installed);

// True when two program versions name the same release: build metadata and
// letter case do not count, "1.4.00" is "1.4.0".
bool programVersionsMatch(const QString &a, const QString &b);
