/*
 * Fills a buffer of count bytes from OpenSSL's RAND_bytes; a count of zero skips the call.
 */
#include "crypto/SecureRandom.h"

#include "Failure.h"

#include <openssl/rand.h>

namespace velnor {

QByteArray secureRandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw Failure(QStringLiteral("The secure random generator failed"));
    return bytes;
}

} // namespace velnor
