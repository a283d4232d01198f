#pragma once

#include "vault/VaultService.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

namespace velnor {

// The snip editor sheet: adds one snip. Lengths are counted in UTF-16 code
// units, the same measure as the counters under the fields.
class SnipEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString description MEMBER m_description NOTIFY descriptionChanged)
    Q_PROPERTY(QString command MEMBER m_command NOTIFY commandChanged)

public:
    static constexpr int maxDescriptionLength = 20;
    static constexpr int maxCommandLength = 500;

    explicit SnipEditorController(QObject* parent = nullptr);
    SnipEditorController(VaultService& vault, Clock clock, QObject* parent = nullptr);

    // The message of the first failing check, or an empty text.
    QString validate() const;
    nlohmann::ordered_json buildSnipRecord() const;

    // Stores the snip; reports through `finished` or `errorOccurred`.
    Q_INVOKABLE bool save();

signals:
    void descriptionChanged();
    void commandChanged();
    void errorOccurred(const QString& message);
    void finished(const QString& message);

private:
    VaultService& m_vault;
    Clock m_clock;
    QString m_description;
    QString m_command;
};

} // namespace velnor
