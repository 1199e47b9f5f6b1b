/*
 * Makes random text tokens and digests them; equal tokens give equal digests, so a digest can
 * serve for lookup.
 */
#include "server/auth/opaque_token.h"

#include "core/utils/crypto_utils.h"

QString generateOpaqueToken()
{
    return QString::fromLatin1(crypto::base64UrlEncode(crypto::randomBytes(32)));
}

QString hashOpaqueToken(const QString &token)
{
    return crypto::sha256Hex(token.toUtf8());
}
