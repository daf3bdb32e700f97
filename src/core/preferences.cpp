#include "core/preferences.h"

#include <utility>

namespace korvane::prefs {

namespace {

template <typename T, typename Convert>
T read_converted(const QSettings& settings, const char* name, T fallback, Convert convert)
{
    const QVariant value = settings.value(QLatin1String(name));
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const T converted = convert(value, &ok);
    return ok ? converted : fallback;
}

// Names that earlier versions stored for applications that have since been renamed.
const std::pair<const char*, const char*> LEGACY_APP_NAMES[] = {
    {"Transcribe", "Transcribe!"},
    {"Guitar Pro", "Guitar Pro 8"},
};

} // namespace

std::unique_ptr<QSettings> open_scope(const char* scope_name)
{
    return std::make_unique<QSettings>(QLatin1String(ORGANIZATION), QLatin1String(scope_name));
}

void sync_all_scopes()
{
    for (const char* scope_name : {scope::PRACTICE_WINDOW, scope::LIBRARY_WINDOW,
                                   scope::TIMER_SETTINGS, scope::TIMER_POSITION, scope::UPDATES})
        open_scope(scope_name)->sync();
}

bool read(const QSettings& settings, const Key<bool>& key)
{
    const QVariant value = settings.value(QLatin1String(key.name));
    return value.isValid() ? value.toBool() : key.default_value;
}

int read(const QSettings& settings, const Key<int>& key)
{
    return read_converted(settings, key.name, key.default_value,
                          [](const QVariant& v, bool* ok) { return v.toInt(ok); });
}

double read(const QSettings& settings, const Key<double>& key)
{
    return read_converted(settings, key.name, key.default_value,
                          [](const QVariant& v, bool* ok) { return v.toDouble(ok); });
}

QString read(const QSettings& settings, const Key<const char*>& key)
{
    return settings.value(QLatin1String(key.name), QString::fromUtf8(key.default_value)).toString();
}

QVariant read(const QSettings& settings, const RawKey& key)
{
    return settings.value(QLatin1String(key.name));
}

QVariantMap read_map(const QSettings& settings, const RawKey& key)
{
    const QVariant value = settings.value(QLatin1String(key.name));
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QByteArray read_bytes(const QSettings& settings, const RawKey& key)
{
    const QVariant value = settings.value(QLatin1String(key.name));
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantMap load_locked_apps(QSettings& settings)
{
    QVariantMap locked = read_map(settings, LOCKED_APPS);
    bool migrated = false;
    for (auto it = locked.begin(); it != locked.end(); ++it) {
        for (const auto& [legacy, current] : LEGACY_APP_NAMES) {
            if (it.value().typeId() == QMetaType::QString && it.value().toString() == legacy) {
                it.value() = QString::fromUtf8(current);
                migrated = true;
            }
        }
    }
    if (migrated)
        write(settings, LOCKED_APPS, locked);
    return locked;
}

QVariantMap load_restore_settings(QSettings& settings)
{
    const QVariantMap delays = read_map(settings, APP_RESTORE_DELAYS);
    const auto write_default_when_absent = [&settings](const auto& key) {
        if (!settings.contains(QLatin1String(key.name)))
            write(settings, key, key.default_value);
    };
    write_default_when_absent(RESTORE_GLOBAL_DELAY_SEC);
    write_default_when_absent(RESTORE_POLL_INTERVAL_MS);
    write_default_when_absent(RESTORE_STABLE_POLLS_REQUIRED);
    return delays;
}

} // namespace korvane::prefs
