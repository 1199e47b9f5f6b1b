#pragma once

#include <QString>

// The built-in service manager's login, which no stored user may take.
inline constexpr const char *kReservedServiceLogin = "manager";

// True for "manager" after trimming and lower-casing.
bool isReservedServiceLogin(const QString &login);

// True only while a manager password is configured (not blank) and the
// entered one matches it exactly. The configured value is the tagged hash
// the settings keep after loading; a value still in clear is compared in
// constant time.
bool managerPasswordMatches(const QString &enteredPassword, const QString &configuredPassword);
