/*
 * Implements SecretBytes on a std::vector, cleansing its bytes with OPENSSL_cleanse before they
 * can be released or overwritten: on destruction, assignment, truncation and wipe. Moves clear the
 * source, so only one object holds the bytes. Equality uses CRYPTO_memcmp, so comparison time does
 * not depend on where two buffers differ.
 */
#include "crypto/SecretBytes.h"

#include <cstring>
#include <openssl/crypto.h>

namespace velnor {

SecretBytes::SecretBytes(std::size_t size) : m_bytes(size) {}

SecretBytes::SecretBytes(const void* data, std::size_t size) : m_bytes(size) {
    if (size > 0)
        std::memcpy(m_bytes.data(), data, size);
}

SecretBytes SecretBytes::fromUtf8(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    SecretBytes bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The temporary UTF-8 copy made by toUtf8 is cleansed once its bytes have been copied into
    // bytes.
    cleanse(utf8);
    return bytes;
}

SecretBytes::SecretBytes(const SecretBytes& other) : m_bytes(other.m_bytes) {}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    if (this != &other) {
        // The old contents are cleansed before the assignment can reuse or free the vector's
        // storage.
        wipe();
        m_bytes = other.m_bytes;
    }
    return *this;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : m_bytes(std::move(other.m_bytes)) {
    // Leaves the moved-from object empty whatever state the vector's move leaves it in, so its
    // destructor has nothing to cleanse.
    other.m_bytes.clear();
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        m_bytes = std::move(other.m_bytes);
        other.m_bytes.clear();
    }
    return *this;
}

SecretBytes::~SecretBytes() {
    wipe();
}

void SecretBytes::truncate(std::size_t size) {
    if (size >= m_bytes.size())
        return;
    OPENSSL_cleanse(m_bytes.data() + size, m_bytes.size() - size);
    m_bytes.resize(size);
}

void SecretBytes::wipe() noexcept {
    if (!m_bytes.empty())
        OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

bool SecretBytes::operator==(const SecretBytes& other) const noexcept {
    return m_bytes.size() == other.m_bytes.size() &&
           CRYPTO_memcmp(m_bytes.data(), other.m_bytes.data(), m_bytes.size()) == 0;
}

void cleanse(std::string& text) noexcept {
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
}

void cleanse(QByteArray& bytes) noexcept {
    // Only a buffer this array owns alone may be cleansed; a shared one belongs to
    // someone else too, and detaching would merely cleanse a fresh copy.
    if (bytes.isEmpty() || !bytes.isDetached())
        return;
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

} // namespace velnor
