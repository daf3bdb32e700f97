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
// The longest settle time a preference can ask for, globally or for one application.
inline constexpr double MAX_RESTORE_DELAY_SEC = 60.0;
inline constexpr Seconds RESTORE_TIMEOUT{90.0};
inline constexpr std::chrono::milliseconds RESTORE_FINISH_PAUSE{150};
// How often a restore looks for windows of its applications that are not yet placed.
inline constexpr std::chrono::milliseconds RESTORE_FAST_POLL{40};
// How long the end of a restore waits for placements still under way before it judges them.
inline constexpr Seconds RESTORE_SETTLE_LIMIT{2.0};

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

// How a restore ended, for its owner to show.
struct RestoreOutcome {
    int placed = 0;          // windows in their saved place when the restore ended
    int failed = 0;          // windows found elsewhere or in another state
    int not_found = 0;       // windows of running applications that were not there
    QStringList not_running; // applications of the layout that never ran
    QString error;           // why the layout could not be restored at all

    bool complete() const
    {
        return failed == 0 && not_found == 0 && not_running.isEmpty() && error.isEmpty();
    }
    // "Restore complete", else what went wrong: "Layout restored with problems: 1 window could
    // not be placed; not running: mupdf".
    QString text() const;
};

// What a restore tells its owner, which holds the progress box.
struct RestoreHooks {
    std::function<void(const QString&)> progress;
    std::function<void()> close_progress;
    // The restore ended as the latest one: first how it went, then the owner gets out of the
    // way (minimises).
    std::function<void(const RestoreOutcome&)> outcome;
    std::function<void()> finished;
    // Runs on the next turn of the event loop after `finished`, if the restore is still the
    // latest then.
    std::function<void()> completion;
    std::function<void()> window_restored;
    std::function<void(const QString&, int)> status;
};

// Puts each application's windows in their saved place as soon as they appear (looking every
// RESTORE_FAST_POLL while some are not placed), waits until every application runs and its
// windows have settled and puts them back again (a program may move its windows while it
// starts), and finally moves back what drifted and judges what is in place. Driven one
// single-shot tick at a time; "Skip" and the time limit turn the wait into a best-effort
// restore. Every way it ends (also an error) goes through the same finishing step.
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
    // `launched` is what the launch knows of the processes it started.
    void start(const QString& snapshot_data, const QString& collection_name,
               std::shared_ptr<const LaunchBaseline> launch_baseline, LaunchedApps launched = {});
    // The next tick restores what it can and finishes.
    void skip() { skip_requested_ = true; }

    int token() const { return token_; }
    bool is_done() const { return done_; }

    // The layout's window signature: the count and the sorted "{index}:{title}" texts.
    using Signature = std::pair<int, QStringList>;
    static std::optional<Signature> window_signature(const std::vector<WindowRecord>& windows);

private:
    struct AppState {
        bool placed = false; // every window placed on sight
        bool restored = false;
        std::optional<Seconds> first_seen;
        std::optional<QString> runtime;
        std::optional<Signature> last_signature;
        int stable_count = 0;
        double delay = DEFAULT_APP_RESTORE_DELAY_SEC;
    };

    void _tick();
    void _step();
    void _check_all(Seconds now);
    bool _resolve_all();
    bool _resolve(const QString& app, AppState& state);
    void _place_new_windows();
    std::vector<WindowRecord> _records_of(const QString& app, const QString& runtime) const;
    void _check_app(const QString& app, AppState& state, Seconds now);
    void _show_waiting(Seconds now);
    void _best_effort(const QString& text);
    void _restore_apps(const QString& app, const QString& runtime);
    void _final_verification();
    void _judge_when_settled();
    RestoreOutcome _judge();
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
    LaunchedApps launched_;
    std::map<QString, AppState> apps_; // by configured name, sorted
    Seconds started_at_{0.0};
    std::optional<Seconds> all_running_since_;
    std::optional<Seconds> global_delay_ended_at_;
    Seconds next_check_at_{0.0};
    bool ending_ = false;
    Seconds verified_at_{0.0};
    std::optional<MovedWindowsRestoreResult> verification_;
    RestoreOutcome outcome_;
};

} // namespace korvane
