#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Number texts are contracts shared with stored formulas, files and the
// server, so every place that writes or reads a number goes through here.
// Rounding is always half away from zero of the exact binary value: 0.125
// (exactly representable) gives 0.13, while 2.675 (stored as 2.67499…) gives
// 2.67. A tie is decided from the exact decimal expansion and the digits are
// written straight from it, never by printing a rounded double again.
//
// Two sets of rules live here. The plain functions follow the formula
// engine, the control checks and the files; the grid… functions follow the
// grid's display value and its format engine (other texts for NaN and the
// infinities, whole numbers written with their own digits).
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

// Writes |value| with exactly `decimals` decimals (0..30), the exact value
// rounded half away from zero, into buffer (no sign, no terminator); returns
// the number of characters. Not finite values write "NaN" or "Infinity".
int fixedMagnitude(double magnitude, int decimals, char *buffer, int capacity);

// --- The grid's rules ---

// Shortest text that reads back as the same double; whole numbers below 2^63
// with their own digits («1152921504606846976» for 2^60), others in plain
// notation from 1e-6 up to 1e21 and exponent notation outside ("1e-7",
// "1.5e+21"); "NaN", "Infinity", "-Infinity".
QString gridShortest(double value);
// The text a grid cell shows for a number: a whole number with every digit
// of its exact value, however large ("9223372036854775808" for 2^63,
// "1000000000000000000000" for 1e21, "0" for -0.0); any other value as
// gridShortest writes it.
QString gridDisplayNumber(double value);
// The same digits written as a double's default text: whole numbers keep
// ".0" ("5.0"), so the kind of the raw value stays visible.
QString gridDefaultDoubleText(double value);
// Fixed point with the given number of decimals (0..30), half away from
// zero; the sign of a negative value is kept ("-0.00" for -0.001).
QString gridFixed(double value, int decimals);
// Reads a whole text as a decimal number: optional sign, digits with an
// optional "." (digits on one side at least), optional exponent; also NaN
// and Infinity with an optional sign. No comma. Overflow reads as infinity.
bool gridParseDouble(QStringView text, double *out);

} // namespace numtext
