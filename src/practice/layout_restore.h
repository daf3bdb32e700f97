#pragma once

#include "core/utils/waiting.h"
#include "practice/tick_source.h"
#include "window_management/window_manager.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QSettings;

namespace korvane {

class AppIdentityMemory;

// How a restore polls; read afresh for every restore, clamped to usable values.
struct RestoreSettings {
    std::chrono::milliseconds poll_interval{500};
    int stable_polls_required = 2;
    Seconds global_delay{2.0};

    static RestoreSettings read(const QSettings& settings);
};

inline constexpr double DEFAULT_APP_RESTORE_DELAY_SEC = 2.0;
inline constexpr Seconds RESTORE_TIMEOUT{90.0};
inline constexpr std::chrono::milliseconds RESTORE_FINISH_PAUSE{150};

// The per-application settle time stored for any of `names` (a configured application, which may
// be a full path, and the name it runs under): under the name itself, its last path component or
// that without ".exe", compared exactly and then by letters-only key; else the default.
double app_restore_delay(const QVariantMap& delays, const QStringList& names,
                         double default_delay_sec);

// Which restore is the latest one of a window: starting a restore supersedes any still running.
class RestoreTokens {
public:
    int next() { return ++latest_; }
    int latest() const { return latest_; }

private:
    int latest_ = 0;
};

// What a restore tells its owner, which holds the progress box.
struct RestoreHooks {
    std::function<void(const QString&)> progress;
    std::function<void()> close_progress;
    // The restore ended as the latest one: the owner gets out of the way (minimises).
    std::function<void()> finished;
    // Runs on the next turn of the event loop after `finished`, if the restore is still the
    // latest then.
    std::function<void()> completion;
    std::function<void()> window_restored;
    std::function<void(const QString&, int)> status;
};

// Waits until the applications of a saved layout run and their windows have settled, then puts
// each application's windows back, and finally moves back what drifted. Driven one single-shot
// tick at a time; "Skip" and the time limit turn the wait into a best-effort restore. Every way
// it ends (also an error) goes through the same finishing step.
class LayoutRestore : public QObject {
    Q_OBJECT

public:
    struct Context {
        WindowManager& window_manager;
        AppIdentityMemory& identities;
        const Clock& clock;
        RestoreTokens& tokens;
    };

    LayoutRestore(Context context, std::unique_ptr<TickSource> ticks, RestoreSettings settings,
                  QVariantMap app_restore_delays, RestoreHooks hooks, QObject* parent = nullptr);

    // Takes a new token, superseding earlier restores, and schedules the first tick (or finishes
    // at once when the layout expects no application).
    void start(const QString& snapshot_data, const QString& collection_name,
               std::shared_ptr<const LaunchBaseline> launch_baseline);
    // The next tick restores what it can and finishes.
    void skip() { skip_requested_ = true; }

    int token() const { return token_; }
    bool is_done() const { return done_; }

    // The layout's window signature: the count and the sorted "{index}:{title}" texts.
    using Signature = std::pair<int, QStringList>;
    static std::optional<Signature> window_signature(const std::vector<WindowRecord>& windows);

private:
    struct AppState {
        bool restored = false;
        std::optional<Seconds> first_seen;
        std::optional<QString> runtime;
        std::optional<Signature> last_signature;
        int stable_count = 0;
        double delay = DEFAULT_APP_RESTORE_DELAY_SEC;
    };

    void _tick();
    void _step();
    bool _resolve_all();
    void _check_app(const QString& app, AppState& state, Seconds now);
    void _show_waiting(Seconds now);
    void _best_effort(const QString& text);
    void _restore_apps(const QString& app, const QString& runtime);
    void _final_verification();
    void _finish();
    void _schedule(std::chrono::milliseconds delay);
    bool _is_current() const { return context_.tokens.latest() == token_; }
    Seconds _elapsed() const { return context_.clock.now() - started_at_; }
    void _progress(const QString& text);

    Context context_;
    std::unique_ptr<TickSource> ticks_;
    RestoreSettings settings_;
    QVariantMap delays_;
    RestoreHooks hooks_;

    int token_ = 0;
    bool done_ = false;
    bool skip_requested_ = false;
    QString collection_name_;
    std::vector<WindowRecord> layout_;
    std::shared_ptr<const LaunchBaseline> baseline_;
    std::map<QString, AppState> apps_; // by configured name, sorted
    Seconds started_at_{0.0};
    std::optional<Seconds> all_running_since_;
    std::optional<Seconds> global_delay_ended_at_;
};

} // namespace korvane
