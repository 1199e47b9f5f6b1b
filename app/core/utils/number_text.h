#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Number texts are contracts shared with stored formulas, files and the
// server, so every place that writes or reads a number goes through here.
// Rounding is always half away from zero of the exact binary value: 0.125
// (exactly representable) gives 0.13, while 2.675 (stored as 2.67499…) gives
// 2.67.
namespace numtext {

// Shortest text that reads back as the same double (std::to_chars), with the
// C++ choice between fixed and scientific notation: «12.5», «1e+16», «5».
QString shortest(double value);

// Shortest round-trip digits in fixed notation for 1e-7 <= |v| < 1e21 and in
// scientific notation («1e+21», «1.5e-8») outside; an integral value keeps
// «.0» when keepPointZero is set («5.0»).
QString shortestDecimal(double value, bool keepPointZero);

// The value rounded to the given number of decimals (0..15), halves away from
// zero. Values too large to carry a fraction come back unchanged.
double roundHalfAwayFromZero(double value, int decimals);

// The value rounded as above and written with exactly that many decimals
// («12.50», «-3.00», «7»). Negative zero is written without its sign. Not
// finite values are written «nan», «inf», «-inf».
QString fixedDecimals(double value, int decimals);

// Reads a decimal number: an optional sign, digits with at most one ".", an
// optional exponent («1e5», «-2.5E-3», «.5», «5.»). No blanks, no other
// characters, no words such as «inf»; none for anything else or a value that
// overflows.
std::optional<double> parseDecimal(QStringView text);

} // namespace numtext
