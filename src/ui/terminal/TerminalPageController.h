#pragma once

#include "terminal/InputEncoder.h"
#include "terminal/TerminalModel.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velnor {

class SshSession;
class VaultService;

// The state and the algorithm of the terminal screen: the opening animation,
// the connection procedure and its failure lines, remote output into the
// terminal model, and everything typed, tapped or inserted going out through
// the Ctrl/Alt latches. TerminalPage.qml shows it; a TerminalView draws `model`.
//
// QML: TerminalPageController { host: page.host } then start(); leaving the
// screen destroys it (or call close()), which abandons the attempt wherever it
// is and closes whatever it opened.
class TerminalPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY statusChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool ctrlActive READ ctrlActive WRITE setCtrlActive NOTIFY ctrlActiveChanged)
    Q_PROPERTY(bool altActive READ altActive WRITE setAltActive NOTIFY altActiveChanged)

public:
    explicit TerminalPageController(QObject* parent = nullptr);
    ~TerminalPageController() override;

    QVariantMap host() const { return m_host; }
    void setHost(const QVariantMap& host);
    bool isConnecting() const { return m_isConnecting; }
    bool isConnected() const { return m_isConnected; }
    QString statusText() const;
    bool ctrlActive() const { return m_latches.ctrl; }
    void setCtrlActive(bool active);
    bool altActive() const { return m_latches.alt; }
    void setAltActive(bool active);

    TerminalModel& model() { return m_model; }

    // Where keys come from (VaultService::instance() unless set), where host
    // keys are recorded (our default file unless set) and how long one spinner
    // frame lasts. For tests; set before start().
    void setVaultService(VaultService* vault);
    void setKnownHostsPath(const QString& path) { m_knownHostsPath = path; }
    void setAnimationStepMs(int ms) { m_animationStepMs = ms; }

    // Starts the one connection attempt of this screen; the animation first.
    Q_INVOKABLE void start();
    // A key bar key's sequence, after the latches. Does nothing without a session.
    Q_INVOKABLE void handleVirtualKey(const QString& sequence);
    // A snip's command, exactly as stored: no line end, no latches.
    Q_INVOKABLE void handleSnipInsert(const QString& command);
    // Leaving the screen: nothing is written or changed after this.
    Q_INVOKABLE void close();

signals:
    void hostChanged();
    void statusChanged();
    void ctrlActiveChanged();
    void altActiveChanged();
    // The terminal view should take the keyboard focus back.
    void focusTerminalRequested();

private:
    void playNextAnimationFrame();
    void connectToHost();
    void fail(const QString& errorText);
    void onEstablished();
    void onClosed();
    void sendToRemote(const char* data, size_t len);
    void write(const QString& text);
    void setStatus(bool connecting, bool connected);

    QVariantMap m_host;
    TerminalModel m_model;
    std::unique_ptr<SshSession> m_session;
    ModifierLatches m_latches;
    bool m_isConnecting = true;
    bool m_isConnected = false;
    bool m_started = false;
    bool m_closed = false;

    QTimer m_animationTimer;
    size_t m_animationIndex = 0;
    int m_animationStepMs = 100;

    QPointer<VaultService> m_vault;
    QString m_knownHostsPath;
};

} // namespace velnor
