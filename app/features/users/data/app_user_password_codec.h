#pragma once

#include <QString>
#include <optional>

// Password storage of users: the columns password_salt and password_hash.
//
// New passwords are hashed with the program's tagged PBKDF2-HMAC-SHA256 over
// the salt text followed by the password. Records written by earlier versions
// hold one unsalted-iteration SHA-256 hex digest of the same input; they still
// verify, and the caller re-hashes them at the next successful login.
class AppUserPasswordCodec {
public:
    enum class Verdict { rejected, accepted, acceptedLegacy };

    struct Encoded {
        QString hash;
        QString salt;
    };

    // 16 random bytes, base64url with padding: 24 characters ending in "==".
    static QString generateSalt();
    // The old format: 64 lower-case hex digits of SHA-256(salt + password).
    static QString legacyHash(const QString &password, const QString &salt);
    // A new salt and the tagged hash of salt + password.
    static Encoded encode(const QString &password);

    // With both stored values, whether the password matches (exactly, no
    // trimming); without them only the empty password passes.
    static Verdict verify(const QString &password, const std::optional<QString> &storedHash,
                          const std::optional<QString> &storedSalt);

    // Spends what verifying a stored hash of the current strength costs,
    // whatever the password: for the paths of a login that would otherwise
    // answer sooner (no such login, no password, a hash of the old format)
    // and so tell an attacker which logins exist.
    static void spendVerification(const QString &password);

    // PBKDF2 iterations of new hashes. Tests lower it to stay fast; stored
    // hashes carry their own count, so verification does not depend on it.
    static void setIterations(int iterations);
    static int iterations();
};
