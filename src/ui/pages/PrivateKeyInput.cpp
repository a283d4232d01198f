/*
 * Holds a private key's text and the type detected from it; setText is the only writer of the
 * text, so typing, pasting and file import all update the detected type with it. importFile reads
 * the chosen file through readUtf8File, which throws Failure for any problem; the failure becomes
 * an importFailed message and leaves the text untouched.
 */
#include "PrivateKeyInput.h"

#include "Failure.h"
#include "KeyTypeDetection.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace velnor {

namespace {

QString readUtf8File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    // The size is checked before reading and again on the bytes read, since the file may grow in
    // between; reading one byte past the limit is what reveals that.
    if (file.size() > PrivateKeyInput::maxKeyFileSize)
        throw Failure(QStringLiteral("File is too large to be a private key"));
    const QByteArray bytes = file.read(PrivateKeyInput::maxKeyFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString());
    if (bytes.size() > PrivateKeyInput::maxKeyFileSize)
        throw Failure(QStringLiteral("File is too large to be a private key"));

    // Stateless decoding of the whole buffer makes any invalid or truncated sequence set hasError.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Failure(QStringLiteral("File is not valid UTF-8 text"));
    return text;
}

} // namespace

PrivateKeyInput::PrivateKeyInput(QObject* parent) : QObject(parent) {}

void PrivateKeyInput::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    // Blank text gives an empty type, which storedKeyType turns into "Unknown".
    const QString type = detectKeyType(m_text).value_or(QString());
    if (type != m_detectedType) {
        m_detectedType = type;
        emit detectedTypeChanged();
    }
}

QString PrivateKeyInput::storedKeyType() const
{
    return m_detectedType.isEmpty() ? QStringLiteral("Unknown") : m_detectedType;
}

void PrivateKeyInput::importFile(const QUrl& fileUrl)
{
    if (fileUrl.isEmpty())
        return; // the chooser was cancelled
    // A non-local URL is passed on as its text, which QFile then tries to open as a path.
    const QString path = fileUrl.isLocalFile() ? fileUrl.toLocalFile() : fileUrl.toString();
    QString content;
    try {
        content = readUtf8File(path);
    } catch (const Failure& failure) {
        emit importFailed(QStringLiteral("Failed to read key file: ") + failure.textForm());
        return;
    }
    // The text is set before imported is emitted, so a listener naming the key already sees the
    // new text.
    setText(content);
    emit imported(keyTitleFromFileName(QFileInfo(path).fileName()));
}

} // namespace velnor
