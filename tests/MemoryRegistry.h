// A registry held in memory: keys by backslash path, text values, for port discovery tests.
#pragma once

#include "link/SystemRegistry.h"

#include <QMap>

class MemoryRegistry : public SystemRegistry {
public:
    // Full key path (e.g. "HARDWARE\DEVICEMAP\SERIALCOMM") -> value name -> text.
    QMap<QString, QMap<QString, QString>> keys;

    void set(const QString &key, const QString &name, const QString &value)
    {
        // Every key on the way exists too.
        QString path;
        for (const QString &part : key.split(QLatin1Char('\\'))) {
            path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
            keys[path];
        }
        if (!name.isNull())
            keys[key][name] = value;
    }

    std::unique_ptr<RegistryKey> localMachine() const override { return std::make_unique<Key>(*this, QString()); }

private:
    class Key : public RegistryKey {
    public:
        Key(const MemoryRegistry &registry, const QString &path)
            : m_registry(registry)
            , m_path(path)
        {
        }
        std::unique_ptr<RegistryKey> open(const QString &relativePath) const override
        {
            const QString path = m_path.isEmpty() ? relativePath : m_path + QLatin1Char('\\') + relativePath;
            for (auto it = m_registry.keys.begin(); it != m_registry.keys.end(); ++it)
                if (it.key().compare(path, Qt::CaseInsensitive) == 0)
                    return std::make_unique<Key>(m_registry, it.key());
            return nullptr;
        }
        QStringList valueNames() const override { return m_registry.keys.value(m_path).keys(); }
        QString textValue(const QString &name) const override { return m_registry.keys.value(m_path).value(name); }

    private:
        const MemoryRegistry &m_registry;
        QString m_path;
    };
};

// Devices that exist, and which of them are held by another program.
class MemoryProbe : public DeviceProbe {
public:
    QStringList present;
    QStringList inUse;
    mutable QStringList asked;
    ProbeResult probe(const QString &device) const override
    {
        asked << device;
        if (inUse.contains(device))
            return ProbeResult::AccessDenied;
        return present.contains(device) ? ProbeResult::Opened : ProbeResult::Failed;
    }
};
