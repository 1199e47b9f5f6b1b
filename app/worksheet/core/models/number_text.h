#pragma once

#include <QString>

namespace worksheet {

// Number texts shared by the display value, the format engine and the
// detectors. Every routine works on the exact binary value of the double.
class NumberText {
public:
    // Shortest text that reads back as the same double, whole numbers without
    // a decimal point; plain notation from 1e-6 up to 1e21, exponent
    // notation ("1e-7", "1.5e+21") outside; "NaN", "Infinity", "-Infinity".
    static QString shortest(double value);
    // The same digits written as a double's default text: whole numbers keep
    // ".0" ("5.0"), so the kind of the raw value stays visible.
    static QString defaultDoubleText(double value);
    // Fixed point with the given number of decimals (0..30), rounding the
    // exact binary value half away from zero: 2.5 -> "3", 1.005 -> "1.00".
    // The sign of a negative value is kept ("-0.00" for -0.001).
    static QString fixed(double value, int decimals);
    // Appends the fixed text of a non-negative magnitude to a Latin-1 buffer;
    // returns the number of characters written (used on the hot path).
    static int fixedMagnitude(double magnitude, int decimals, char *buffer, int capacity);
    // Reads a whole text as a decimal floating-point number: optional sign,
    // digits with an optional "." (digits on one side at least), optional
    // exponent; also NaN and Infinity with an optional sign. No comma.
    static bool parseDouble(QStringView text, double *out);
};

} // namespace worksheet
