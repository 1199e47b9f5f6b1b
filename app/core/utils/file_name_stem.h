#pragma once

#include <QString>

// A plain ASCII file stem for a name: Russian letters transliterated, Latin
// letters and digits kept in lower case, blanks and "-", "_", "." turned into
// one "_", everything else dropped. Never empty: "db" stands in.
QString transliterateForFileName(const QString &text);
