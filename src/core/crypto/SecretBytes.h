#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string_view>
#include <vector>

namespace velnor {

// A byte buffer for key material, master passwords and decrypted plaintext. Its
// memory is cleansed (in a way the optimiser cannot drop) when it is wiped,
// reassigned or destroyed, so secrets do not linger in freed heap blocks. Copies
// are deep: each copy wipes itself.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    SecretBytes(const void* data, std::size_t size);
    static SecretBytes fromUtf8(const QString& text);

    SecretBytes(const SecretBytes& other);
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    unsigned char* data() noexcept { return m_bytes.data(); }
    const unsigned char* data() const noexcept { return m_bytes.data(); }
    std::size_t size() const noexcept { return m_bytes.size(); }
    bool isEmpty() const noexcept { return m_bytes.empty(); }
    std::string_view view() const noexcept {
        return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
    }

    // Shortens the buffer, cleansing the bytes that are cut off.
    void truncate(std::size_t size);
    void wipe() noexcept;

    bool operator==(const SecretBytes& other) const noexcept;

private:
    std::vector<unsigned char> m_bytes;
};

// Cleanses a std::string's characters in place (for JSON strings that held secrets).
void cleanse(std::string& text) noexcept;
void cleanse(QByteArray& bytes) noexcept;

} // namespace velnor
