/*
 * Answers the registry interface with the Win32 ANSI registry calls. localMachine opens
 * HKEY_LOCAL_MACHINE for reading and wraps the handle in a WindowsKey, and each subkey opened
 * through it becomes another owning WindowsKey that closes its handle when destroyed. Names and
 * texts pass through the local 8-bit code page both ways. The device probe opens the device for
 * exclusive use and closes it again at once.
 */
#include "link/WindowsRegistry.h"

#include <windows.h>

namespace {

class WindowsKey : public RegistryKey {
public:
    explicit WindowsKey(HKEY key, bool owned)
        : m_key(key)
        , m_owned(owned)
    {
    }
    // A key made with owned set to false is left open.
    ~WindowsKey() override
    {
        if (m_owned)
            RegCloseKey(m_key);
    }

    std::unique_ptr<RegistryKey> open(const QString &relativePath) const override
    {
        HKEY sub = nullptr;
        if (RegOpenKeyExA(m_key, relativePath.toLocal8Bit().constData(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<WindowsKey>(sub, true);
    }

    QStringList valueNames() const override
    {
        QStringList names;
        char name[16384];
        for (DWORD index = 0;; ++index) {
            // The length is reset on every pass because the call replaces it with the length of
            // the name it wrote.
            DWORD length = sizeof name;
            const LONG result = RegEnumValueA(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            // A value that fails with another error is skipped, and the loop goes on with the next
            // index.
            if (result == ERROR_SUCCESS)
                names << QString::fromLocal8Bit(name, int(length));
        }
        return names;
    }

    QString textValue(const QString &name) const override
    {
        const QByteArray valueName = name.toLocal8Bit();
        DWORD type = 0;
        DWORD size = 0;
        // The first query asks only for type and size. Values of other types read as the empty
        // text, as a missing value does.
        if (RegQueryValueExA(m_key, valueName.constData(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS
            || (type != REG_SZ && type != REG_EXPAND_SZ))
            return {};
        QByteArray data(int(size), '\0');
        // The buffer has the size the first query reported; if the value grew between the two
        // queries, this call fails and the text is empty.
        if (RegQueryValueExA(m_key, valueName.constData(), nullptr, nullptr,
                             reinterpret_cast<BYTE *>(data.data()), &size) != ERROR_SUCCESS)
            return {};
        return QString::fromLocal8Bit(data.constData()); // stops at the terminating zero
    }

private:
    HKEY m_key;
    bool m_owned;
};

} // namespace

std::unique_ptr<RegistryKey> WindowsRegistry::localMachine() const
{
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<WindowsKey>(root, true);
}

ProbeResult WindowsDeviceProbe::probe(const QString &device) const
{
    // Share mode 0 asks for exclusive use, so a port another program holds fails with
    // ERROR_ACCESS_DENIED and becomes AccessDenied; any other failure is Failed.
    const HANDLE handle = CreateFileA(device.toLocal8Bit().constData(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return ProbeResult::Opened;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? ProbeResult::AccessDenied : ProbeResult::Failed;
}
