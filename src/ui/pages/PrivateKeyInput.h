#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velnor {

// The private key field shared by the host editor's inline key form and the key
// editor: the text as typed, pasted or loaded, and the type detected from it.
// Each editor owns one and applies its own rule for taking the file's name as
// the key title when `imported` fires.
class PrivateKeyInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a key editor")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString detectedType READ detectedType NOTIFY detectedTypeChanged)

public:
    // Keys are a few kilobytes; anything larger than this is not a key, and
    // loading it would only freeze the text area.
    static constexpr qint64 maxKeyFileSize = 1024 * 1024;

    explicit PrivateKeyInput(QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Empty while no type is detected (blank text).
    QString detectedType() const { return m_detectedType; }
    // The type to store with the key: "Unknown" when nothing was detected.
    QString storedKeyType() const;

    // Loads a key file chosen in the file dialog. On success the text becomes
    // the file's content exactly as read and `imported` carries the title the
    // file name suggests; on failure nothing changes and `importFailed` carries
    // the message to show.
    Q_INVOKABLE void importFile(const QUrl& fileUrl);

signals:
    void textChanged();
    void detectedTypeChanged();
    void imported(const QString& suggestedTitle);
    void importFailed(const QString& message);

private:
    QString m_text;
    QString m_detectedType;
};

} // namespace velnor
