#include "core/utils/windows_system_adapter.h"

#include <QDir>

#include <windows.h>

#include <shellapi.h>

#include <vector>

namespace korvane {

namespace {

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

QString system_message(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString message = length ? QString::fromWCharArray(buffer, length).trimmed()
                             : QStringLiteral("Windows error %1").arg(error);
    LocalFree(buffer);
    return message;
}

} // namespace

std::optional<QString> WindowsSystemAdapter::read_registry_string(RegistryRoot root,
                                                                  const QString& key,
                                                                  const QString& value_name)
{
    const HKEY root_key = root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root_key, wide(key), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    const wchar_t* name = value_name.isEmpty() ? nullptr : wide(value_name);
    DWORD type = 0;
    DWORD size = 0;
    std::optional<QString> value;
    if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             &size) == ERROR_SUCCESS) {
            value = QString::fromWCharArray(buffer.data());
        }
    }
    RegCloseKey(opened);
    return value;
}

QString WindowsSystemAdapter::expand_environment(const QString& text)
{
    const DWORD needed = ExpandEnvironmentStringsW(wide(text), nullptr, 0);
    if (needed == 0)
        return text;
    std::vector<wchar_t> buffer(needed, L'\0');
    if (ExpandEnvironmentStringsW(wide(text), buffer.data(), needed) == 0)
        return text;
    return QString::fromWCharArray(buffer.data());
}

void WindowsSystemAdapter::shell_open(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = wide(native);
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        throw SystemCallError(
            QStringLiteral("%1: '%2'").arg(system_message(GetLastError()), native));
}

} // namespace korvane
