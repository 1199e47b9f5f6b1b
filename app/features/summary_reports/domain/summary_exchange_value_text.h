#pragma once

#include <QString>

// The value field of a summary exchange line. Dust below 1e-12 is written
// "0"; whole numbers below 1e21 with their digits and no point ("12", "-3");
// anything else as the shortest text that reads back as the same double,
// plain from 1e-6 up to below 1e21 and in exponent form outside that range
// ("1e-7", "1.5e+21": a sign for positive exponents only, no leading
// zeros). The legacy program reads huge values that way; a long string of
// digits it would not.
QString summaryExchangeValueText(double value);
