/*
 * Runs the one connection attempt of a terminal screen. start() plays the opening animation one
 * frame at a time on a single-shot timer. connectToHost() then builds SSH settings from the host
 * map and starts a session. The session's signals drive fail, onEstablished, onClosed and the
 * remote-output path into the model. Everything shown on screen goes through write(). Typed keys,
 * key bar keys and snips reach the session only while connected. close() sets m_closed, stops the
 * timer and destroys the session; from then on every write, failure and close line does nothing.
 */
#include "TerminalPageController.h"

#include "Failure.h"
#include "ssh/SshSession.h"
#include "terminal/OpeningAnimation.h"
#include "vault/VaultService.h"

namespace velnor {

// The model starts at 24 rows by 80 columns; the view that draws it resizes it to fit its own
// size.
TerminalPageController::TerminalPageController(QObject* parent) : QObject(parent), m_model(24, 80) {
    // Single-shot because each frame with a delay restarts the timer itself, and
    // playNextAnimationFrame resumes at m_animationIndex.
    m_animationTimer.setSingleShot(true);
    connect(&m_animationTimer, &QTimer::timeout, this,
            &TerminalPageController::playNextAnimationFrame);
    // Until the shell is open the remote has nowhere to go: typed input is dropped.
    m_model.setOutputHandler([this](const char* data, size_t len) { sendToRemote(data, len); });
}

TerminalPageController::~TerminalPageController() {
    // Going through close() sets m_closed before the session is destroyed, so any handler reached
    // during teardown returns early.
    close();
}

void TerminalPageController::setVaultService(VaultService* vault) {
    m_vault = vault;
}

void TerminalPageController::setHost(const QVariantMap& host) {
    // Equal maps emit nothing, so rebinding the same host does not ripple through QML.
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged();
}

QString TerminalPageController::statusText() const {
    if (m_isConnected)
        return QStringLiteral("Connected");
    if (m_isConnecting)
        return QStringLiteral("Connecting...");
    return QStringLiteral("Disconnected");
}

void TerminalPageController::setCtrlActive(bool active) {
    if (active == m_latches.ctrl)
        return;
    m_latches.ctrl = active;
    emit ctrlActiveChanged();
}

void TerminalPageController::setAltActive(bool active) {
    if (active == m_latches.alt)
        return;
    m_latches.alt = active;
    emit altActiveChanged();
}

void TerminalPageController::start() {
    // Only one attempt per controller: a second start(), or one after close(), is ignored.
    if (m_started || m_closed)
        return;
    m_started = true;
    m_animationIndex = 0;
    playNextAnimationFrame();
}

void TerminalPageController::playNextAnimationFrame() {
    if (m_closed)
        return;
    // Frames are rebuilt from the hostname on every step, while the index into them lives in
    // m_animationIndex.
    const std::vector<AnimationFrame> frames =
        openingAnimationFrames(m_host.value(QStringLiteral("hostname")).toString());
    // Frames with no delay are written back to back in this one call; the first frame with a delay
    // arms the timer and returns.
    while (m_animationIndex < frames.size()) {
        const AnimationFrame& frame = frames[m_animationIndex++];
        write(frame.text);
        if (frame.delayAfterMs > 0) {
            // The delay is scaled by m_animationStepMs per 100, so the default 100 keeps it
            // unchanged. With 10, a 500 ms pause becomes 50 ms. The integer division truncates, so
            // 30 ms at step 1 gives 0, which fires on the next event-loop pass.
            m_animationTimer.start(frame.delayAfterMs * m_animationStepMs / 100);
            return;
        }
    }
    // Reached only once every frame is written, so the connection starts after the animation.
    connectToHost();
}

void TerminalPageController::connectToHost() {
    SshConnectionSettings settings;
    settings.host = m_host.value(QStringLiteral("hostname")).toString();
    const QVariant port = m_host.value(QStringLiteral("port"));
    // A missing or null port falls back to 22; any other value goes through toInt, which gives 0
    // for non-numeric text.
    settings.port = port.isValid() && !port.isNull() ? port.toInt() : 22;
    settings.username = m_host.value(QStringLiteral("username")).toString();
    settings.knownHostsPath = m_knownHostsPath;

    const QString method = m_host.value(QStringLiteral("authMethod")).toString();
    if (method == QLatin1String("password")) {
        const QVariant password = m_host.value(QStringLiteral("password"));
        // Without a stored password the settings keep their default password.
        if (password.isValid() && !password.isNull())
            settings.password = password.toString();
    } else if (method == QLatin1String("ssh_key") ||
               method == QLatin1String("ssh_key_passphrase")) {
        const QString keyId = m_host.value(QStringLiteral("sshKeyId")).toString();
        if (keyId.isEmpty())
            return fail(
                Failure(QStringLiteral("SSH key ID not found in host configuration")).textForm());
        // If a vault set for tests has been destroyed, the QPointer reads null and the singleton
        // is used instead.
        VaultService* vault = m_vault ? m_vault.data() : &VaultService::instance();
        const std::optional<nlohmann::ordered_json> key = vault->getSshKeyById(keyId);
        if (!key || !key->is_object())
            return fail(Failure(QStringLiteral("SSH key not found in vault")).textForm());
        // A field that is absent or not a string yields an empty QString, so a key without a
        // passphrase gets an empty one.
        const auto text = [&](const char* name) {
            const auto it = key->find(name);
            return it != key->end() && it->is_string()
                       ? QString::fromStdString(it->get<std::string>())
                       : QString();
        };
        settings.privateKey = text("privateKey");
        settings.passphrase = text("passphrase");
    } else {
        // Any other authMethod, including an absent one (read as an empty string), fails here
        // before any session exists.
        return fail(Failure(QStringLiteral("Failed to create SSH client")).textForm());
    }

    // All signals are connected before start(), so anything the session emits from then on reaches
    // these handlers.
    m_session = std::make_unique<SshSession>(std::move(settings));
    connect(m_session.get(), &SshSession::hostKeyRecorded, this,
            [this](const QString& notice) { write(notice + QStringLiteral("\r\n")); });
    // The session's error text goes straight into fail(), so it appears after "Connection failed:
    // ".
    connect(m_session.get(), &SshSession::failed, this, &TerminalPageController::fail);
    connect(m_session.get(), &SshSession::established, this,
            &TerminalPageController::onEstablished);
    connect(m_session.get(), &SshSession::outputReceived, this,
            [this](const QByteArray& bytes) { m_model.write(bytes); });
    connect(m_session.get(), &SshSession::closed, this, &TerminalPageController::onClosed);
    m_session->start();
}

void TerminalPageController::fail(const QString& errorText) {
    if (m_closed)
        return;
    // The status goes to neither connecting nor connected, which reads "Disconnected" and stops
    // all input from going out.
    setStatus(false, false);
    write(QStringLiteral("\r\n"));
    write(QStringLiteral("Connection failed: ") + errorText + QStringLiteral("\r\n"));
    write(QStringLiteral("\r\n"));
    write(QStringLiteral("Press the X button to go back.\r\n"));
}

void TerminalPageController::onEstablished() {
    // Being connected is what lets sendToRemote, handleVirtualKey and handleSnipInsert write to
    // the session.
    setStatus(false, true);
    write(QStringLiteral("\r\n"));
    write(QStringLiteral("Connection established.\r\n"));
    write(QStringLiteral("Welcome to ") + m_host.value(QStringLiteral("name")).toString() +
          QStringLiteral("\r\n"));
    write(QStringLiteral("\r\n"));
}

void TerminalPageController::onClosed() {
    if (m_closed)
        return;
    write(QStringLiteral("\r\n\r\nConnection closed.\r\n"));
    setStatus(false, false);
}

void TerminalPageController::sendToRemote(const char* data, size_t len) {
    if (!m_isConnected || !m_session)
        return;
    // The model hands over encoded bytes; they are decoded as UTF-8 so the Ctrl/Alt latches can be
    // applied before re-encoding.
    const QString text = QString::fromUtf8(data, qsizetype(len));
    m_session->write(encodeTerminalOutput(text, m_latches));
}

void TerminalPageController::handleVirtualKey(const QString& sequence) {
    if (!m_isConnected || !m_session)
        return;
    // Focus is requested only when the key is actually sent.
    emit focusTerminalRequested();
    m_session->write(encodeVirtualKey(sequence, m_latches));
}

void TerminalPageController::handleSnipInsert(const QString& command) {
    if (!m_isConnected || !m_session)
        return;
    m_session->write(command.toUtf8());
}

void TerminalPageController::close() {
    // m_closed is set first, so whatever stopping the timer or destroying the session triggers
    // finds the guards already closed.
    m_closed = true;
    m_animationTimer.stop();
    m_session.reset();
}

void TerminalPageController::write(const QString& text) {
    if (!m_closed)
        m_model.write(text.toUtf8());
}

void TerminalPageController::setStatus(bool connecting, bool connected) {
    // One signal serves isConnecting, isConnected and statusText, and only a real change emits it.
    if (connecting == m_isConnecting && connected == m_isConnected)
        return;
    m_isConnecting = connecting;
    m_isConnected = connected;
    emit statusChanged();
}

} // namespace velnor
