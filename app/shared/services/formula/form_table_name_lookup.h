#pragma once

#include <QString>
#include <QStringList>

// The ways a form or table named in a formula may be stored. Every part that
// looks a form or table up by name uses these, so that the same text finds
// the same form and table everywhere. Candidates are compared with the
// upper-cased, trimmed stored name.

// «ф11» gives «Ф11», «11»; «11» gives «11», «Ф11»; blank gives nothing.
QStringList formNameLookupCandidates(const QString &name);

// «Т[1000]», «т(1000)», «(1000)» and «1000» all give «(1000)», «1000».
QStringList tableNameLookupCandidates(const QString &name);

// That many "?" joined by ", " («?, ?»); 0 gives the empty text.
QString sqlInPlaceholders(int count);
