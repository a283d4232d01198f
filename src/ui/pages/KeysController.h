#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velnor {

class VaultService;

// The keys page: the SSH keys of the open vault, shown by title and type only.
class KeysController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Maps with id, title ("Untitled Key" when missing) and keyType ("Unknown").
    Q_PROPERTY(QVariantList keys READ keys NOTIFY keysChanged)

public:
    explicit KeysController(QObject* parent = nullptr);
    explicit KeysController(VaultService& vault, QObject* parent = nullptr);
    ~KeysController() override;

    QVariantList keys() const { return m_keys; }

    Q_INVOKABLE void loadKeys();
    // Deletes the key (after the view's confirmation) and reloads; hosts that
    // name it keep the id. Reports through `succeeded` or `errorOccurred`.
    Q_INVOKABLE void deleteKey(const QString& id);
    Q_INVOKABLE void registerSyncListener();

signals:
    void keysChanged();
    void succeeded(const QString& message);
    void errorOccurred(const QString& message);

private:
    VaultService& m_vault;
    QVariantList m_keys;
};

} // namespace velnor
