#pragma once

#include "mail/Mailer.h"

#include <atomic>
#include <filesystem>

namespace velnor::accountd {

// Writes each message as one JSON file ("to", "purpose", "code", "subject",
// "text", "sentAt") into a folder, for tests and for setups where another
// program picks the mail up. Files appear whole (written, then renamed).
class DirMailer final : public Mailer {
public:
    explicit DirMailer(std::filesystem::path folder);
    void send(const MailMessage& message) override;

private:
    std::filesystem::path m_folder;
    std::atomic<unsigned> m_sequence{0};
};

} // namespace velnor::accountd
