#include "practice/layout_restore.h"

#include "core/database/window_records.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/utils/app_names.h"
#include "window_management/desktop_window_manager.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

namespace korvane {

namespace {

QString fixed1(double value)
{
    return QString::number(value, 'f', 1);
}

// A name as stored, its last path component, and that without ".exe".
QStringList name_variants(const QString& name)
{
    QStringList variants{name};
    QString base = name.section(u'/', -1).section(u'\\', -1);
    variants << base;
    if (base.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        variants << base.chopped(4);
    variants.removeDuplicates();
    variants.removeAll(QString());
    return variants;
}

// A preference as a number within [low, high]; anything else (not finite) is the fallback.
double within(double value, double low, double high, double fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

RestoreSettings RestoreSettings::read(const QSettings& settings)
{
    RestoreSettings result;
    result.poll_interval = std::chrono::milliseconds(
        std::clamp(prefs::read(settings, prefs::RESTORE_POLL_INTERVAL_MS), 100, 10000));
    result.stable_polls_required =
        std::clamp(prefs::read(settings, prefs::RESTORE_STABLE_POLLS_REQUIRED), 1, 20);
    result.global_delay = Seconds(within(prefs::read(settings, prefs::RESTORE_GLOBAL_DELAY_SEC),
                                         0.0, MAX_RESTORE_DELAY_SEC, 0.0));
    return result;
}

QString RestoreOutcome::text() const
{
    if (!error.isEmpty())
        return QStringLiteral("Layout could not be restored: %1").arg(error);
    if (complete())
        return QStringLiteral("Restore complete");
    QStringList problems;
    if (failed > 0)
        problems << (failed == 1 ? QStringLiteral("1 window could not be placed")
                                 : QStringLiteral("%1 windows could not be placed").arg(failed));
    if (not_found > 0)
        problems << (not_found == 1 ? QStringLiteral("1 window not found")
                                    : QStringLiteral("%1 windows not found").arg(not_found));
    if (!not_running.isEmpty())
        problems << QStringLiteral("not running: %1").arg(not_running.join(QStringLiteral(", ")));
    return QStringLiteral("Layout restored with problems: %1")
        .arg(problems.join(QStringLiteral("; ")));
}

double app_restore_delay(const QVariantMap& delays, const QStringList& names,
                         double default_delay_sec)
{
    QStringList candidates;
    for (const QString& name : names)
        candidates << name_variants(name);
    for (const QString& candidate : candidates) {
        bool ok = false;
        const double value = delays.value(candidate).toDouble(&ok);
        if (delays.contains(candidate) && ok)
            return within(value, 0.0, MAX_RESTORE_DELAY_SEC, default_delay_sec);
    }
    for (const QString& candidate : candidates) {
        const QString key = normalize_app_name_key(candidate);
        if (key.isEmpty())
            continue;
        for (auto it = delays.cbegin(); it != delays.cend(); ++it) {
            bool ok = false;
            const double value = it.value().toDouble(&ok);
            if (ok && normalize_app_name_key(it.key()) == key)
                return within(value, 0.0, MAX_RESTORE_DELAY_SEC, default_delay_sec);
        }
    }
    return default_delay_sec;
}

LayoutRestore::LayoutRestore(Context context, std::unique_ptr<TickSource> ticks,
                             RestoreSettings settings, QVariantMap app_restore_delays,
                             RestoreHooks hooks, QObject* parent)
    : QObject(parent)
    , context_(context)
    , ticks_(std::move(ticks))
    , settings_(settings)
    , delays_(std::move(app_restore_delays))
    , hooks_(std::move(hooks))
{
}

std::optional<LayoutRestore::Signature>
LayoutRestore::window_signature(const std::vector<WindowRecord>& windows)
{
    if (windows.empty())
        return std::nullopt;
    QStringList texts;
    for (const WindowRecord& window : windows)
        texts << QStringLiteral("%1:%2")
                     .arg(window.index.value_or(-1))
                     .arg(window.title.trimmed().toLower());
    texts.sort();
    return Signature{static_cast<int>(windows.size()), texts};
}

void LayoutRestore::start(const QString& snapshot_data, const QString& collection_name,
                          std::shared_ptr<const LaunchBaseline> launch_baseline,
                          LaunchedApps launched)
{
    token_ = context_.tokens.next();
    collection_name_ = collection_name;
    baseline_ = std::move(launch_baseline);
    launched_ = std::move(launched);
    started_at_ = context_.clock.now();
    logging::console_print(
        QStringLiteral("[RESTORE] _wait_for_apps_and_restore starting (token=%1) for: %2")
            .arg(token_)
            .arg(collection_name));
    try {
        layout_ = parse_window_records(snapshot_data);
        for (const WindowRecord& record : layout_) {
            // A record without an application can never run: waiting for it would only end at
            // the time limit.
            if (!is_compact_timer_record(record) && !record.app.isEmpty())
                apps_.try_emplace(record.app);
        }
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("Error in wait_for_apps_and_restore: %1")
                                   .arg(QString::fromUtf8(error.what())));
        outcome_.error = QString::fromUtf8(error.what());
        _finish();
        return;
    }
    if (apps_.empty()) {
        if (!layout_.empty())
            logging::console_print(
                QStringLiteral("[RESTORE] No expected apps in snapshot — skipping restore"));
        _finish();
        return;
    }
    QStringList names;
    for (const auto& [app, state] : apps_)
        names << app;
    logging::console_print(
        QStringLiteral("[RESTORE] expected_apps from snapshot: %1").arg(names.join(u',')));
    next_check_at_ = Seconds(settings_.poll_interval);
    _schedule(std::min(RESTORE_FAST_POLL, settings_.poll_interval));
}

void LayoutRestore::_schedule(std::chrono::milliseconds delay)
{
    ticks_->arm(delay, [this] { _tick(); });
}

void LayoutRestore::_progress(const QString& text)
{
    if (hooks_.progress)
        hooks_.progress(text);
}

void LayoutRestore::_tick()
{
    if (done_)
        return;
    if (!_is_current()) {
        logging::console_print(
            QStringLiteral("[RESTORE] token=%1 superseded by token=%2 — cancelling restore for: %3")
                .arg(token_)
                .arg(context_.tokens.latest())
                .arg(collection_name_));
        done_ = true;
        try {
            if (hooks_.close_progress)
                hooks_.close_progress();
        } catch (const std::exception&) {
        }
        return;
    }
    try {
        if (ending_)
            _judge_when_settled();
        else
            _step();
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("Error in wait_for_apps_and_restore: %1")
                                   .arg(QString::fromUtf8(error.what())));
        outcome_.error = QString::fromUtf8(error.what());
        _finish();
    }
}

void LayoutRestore::_step()
{
    if (skip_requested_) {
        _best_effort(QStringLiteral("Rescue restore applied (best effort)..."));
        return;
    }
    if (_elapsed() >= RESTORE_TIMEOUT) {
        _best_effort(QStringLiteral("Timeout reached. Applying best-effort restore..."));
        return;
    }
    // Windows are placed the moment they are seen; the checks at the poll interval then wait
    // for everything to settle and put back what moved meanwhile.
    _place_new_windows();
    Seconds now = _elapsed();
    // Within a millisecond counts as due: tick times are whole milliseconds.
    if (now + Seconds(0.0005) >= next_check_at_) {
        while (next_check_at_ <= now + Seconds(0.0005))
            next_check_at_ += Seconds(settings_.poll_interval);
        _check_all(now);
        if (ending_)
            return;
        now = _elapsed();
    }
    const bool placing = std::any_of(apps_.begin(), apps_.end(),
                                     [](const auto& entry) { return !entry.second.placed; });
    auto until_check =
        std::chrono::milliseconds(std::llround((next_check_at_ - now).count() * 1000.0));
    until_check = std::max(until_check, std::chrono::milliseconds(1));
    _schedule(placing ? std::min(RESTORE_FAST_POLL, until_check) : until_check);
}

void LayoutRestore::_check_all(Seconds now)
{
    if (!_resolve_all())
        return;
    if (!all_running_since_)
        all_running_since_ = now;
    if (now - *all_running_since_ < settings_.global_delay) {
        QStringList detected;
        for (const auto& [app, state] : apps_)
            detected << state.runtime.value_or(app);
        _progress(QStringLiteral("App(s) open: %1\nGlobal safety delay... (%2/%3s)")
                      .arg(detected.join(QStringLiteral(", ")),
                           fixed1((now - *all_running_since_).count()),
                           fixed1(settings_.global_delay.count())));
        return;
    }
    if (!global_delay_ended_at_) {
        global_delay_ended_at_ = now;
        logging::console_print(
            QStringLiteral("[RESTORE] Global delay complete at %1s — per-app delays now running")
                .arg(fixed1(now.count())));
    }
    for (auto& [app, state] : apps_) {
        if (!state.restored)
            _check_app(app, state, now);
    }
    const bool all_restored = std::all_of(apps_.begin(), apps_.end(),
                                          [](const auto& entry) { return entry.second.restored; });
    if (all_restored) {
        logging::console_print(
            QStringLiteral("[RESTORE] All %1 app(s) restored — running final verification")
                .arg(apps_.size()));
        _final_verification();
        return;
    }
    _show_waiting(now);
}

bool LayoutRestore::_resolve_all()
{
    bool all = true;
    for (auto& [app, state] : apps_)
        all = _resolve(app, state) && all;
    return all;
}

bool LayoutRestore::_resolve(const QString& app, AppState& state)
{
    auto* desktop = dynamic_cast<DesktopWindowManager*>(&context_.window_manager);
    // Another application's new windows must not be taken for this one's.
    QStringList claimed;
    for (const auto& [other, other_state] : apps_) {
        if (other != app && other_state.runtime)
            claimed << *other_state.runtime;
    }
    state.runtime =
        desktop
            ? desktop->resolve_app_identity(app, context_.identities, baseline_, claimed, launched_)
            : context_.window_manager.resolve_launched_identity(app, context_.identities, baseline_,
                                                                launched_);
    if (!state.runtime)
        return false;
    if (!state.first_seen) {
        state.first_seen = _elapsed();
        logging::console_print(QStringLiteral("[RESTORE] app '%1' resolved to '%2' at %3s")
                                   .arg(app, *state.runtime, fixed1(state.first_seen->count())));
        state.delay =
            app_restore_delay(delays_, {*state.runtime, app}, DEFAULT_APP_RESTORE_DELAY_SEC);
        logging::console_print(QStringLiteral("[RESTORE] delay for '%1' (runtime '%2'): %3s")
                                   .arg(app, *state.runtime, fixed1(state.delay)));
    }
    return true;
}

void LayoutRestore::_place_new_windows()
{
    for (auto& [app, state] : apps_) {
        if (state.placed || !_resolve(app, state))
            continue;
        try {
            const RestoreResult result = context_.window_manager.restore_snapshot(
                _records_of(app, *state.runtime), true, [this] {
                    if (hooks_.window_restored)
                        hooks_.window_restored();
                });
            // Until each of its records found its window, the application is looked at again.
            state.placed = result.missing_apps.isEmpty();
            if (state.placed)
                logging::console_print(QStringLiteral("[RESTORE] '%1' placed on sight at %2s")
                                           .arg(*state.runtime, fixed1(_elapsed().count())));
        } catch (const std::exception& error) {
            logging::console_print(QStringLiteral("[RESTORE] placing '%1' failed: %2")
                                       .arg(*state.runtime, QString::fromUtf8(error.what())));
            state.placed = true; // the settled restore tries again
        }
    }
}

std::vector<WindowRecord> LayoutRestore::_records_of(const QString& app,
                                                     const QString& runtime) const
{
    std::vector<WindowRecord> records;
    for (const WindowRecord& record : layout_) {
        if (record.app == app) {
            records.push_back(record);
            records.back().app = runtime;
        }
    }
    return records;
}

void LayoutRestore::_check_app(const QString& app, AppState& state, Seconds now)
{
    const double in_phase = (now - *global_delay_ended_at_).count();
    if (in_phase < state.delay)
        return;
    const std::optional<Signature> signature =
        window_signature(context_.window_manager.get_app_windows(*state.runtime));
    if (!signature) {
        state.stable_count = 0;
    } else if (signature == state.last_signature) {
        ++state.stable_count;
    } else {
        state.last_signature = signature;
        state.stable_count = 1;
    }
    if (state.stable_count < settings_.stable_polls_required)
        return;
    logging::console_print(
        QStringLiteral("[RESTORE] app '%1' ready (delay=%2s/%3s, stable=%4) — restoring as '%5'")
            .arg(app, fixed1(in_phase), fixed1(state.delay))
            .arg(state.stable_count)
            .arg(*state.runtime));
    _progress(QStringLiteral("Applying window restore... (%1)").arg(*state.runtime));
    _restore_apps(app, *state.runtime);
    state.restored = true;
}

void LayoutRestore::_show_waiting(Seconds now)
{
    QStringList lines;
    bool any_in_delay = false;
    int restored = 0;
    const double in_phase = (now - *global_delay_ended_at_).count();
    for (const auto& [app, state] : apps_) {
        if (state.restored) {
            ++restored;
            continue;
        }
        if (in_phase < state.delay) {
            any_in_delay = true;
            lines << QStringLiteral("%1: waiting app delay (%2/%3s)")
                         .arg(app, fixed1(std::min(in_phase, state.delay)), fixed1(state.delay));
        } else {
            lines << QStringLiteral("%1: checking stability (%2/%3 polls)")
                         .arg(app)
                         .arg(state.stable_count)
                         .arg(settings_.stable_polls_required);
        }
    }
    const QString header =
        (any_in_delay ? QStringLiteral("App settling... (%1/%2 restored)")
                      : QStringLiteral("Checking window stability... (%1/%2 restored)"))
            .arg(restored)
            .arg(apps_.size());
    _progress(header + u'\n' + lines.mid(0, 4).join(u'\n'));
}

void LayoutRestore::_best_effort(const QString& text)
{
    _progress(text);
    for (auto& [app, state] : apps_) {
        const std::optional<QString> runtime = context_.window_manager.resolve_launched_identity(
            app, context_.identities, baseline_, launched_);
        if (runtime) {
            state.runtime = runtime;
            _restore_apps(app, *runtime);
        }
    }
    _final_verification();
}

void LayoutRestore::_restore_apps(const QString& app, const QString& runtime)
{
    const std::vector<WindowRecord> records = _records_of(app, runtime);
    if (records.empty())
        return;
    try {
        context_.window_manager.restore_snapshot(records, true, [this] {
            if (hooks_.window_restored)
                hooks_.window_restored();
        });
    } catch (const std::exception& error) {
        logging::console_print(QStringLiteral("[RESTORE] restoring '%1' failed: %2")
                                   .arg(runtime, QString::fromUtf8(error.what())));
    }
}

void LayoutRestore::_final_verification()
{
    _progress(QStringLiteral("Running final verification..."));
    try {
        const MovedWindowsRestoreResult result =
            context_.window_manager.restore_moved_windows(layout_, RESTORE_TOLERANCE, true, [this] {
                if (hooks_.window_restored)
                    hooks_.window_restored();
            });
        verification_ = result;
        if (result.restored > 0) {
            logging::console_print(
                QStringLiteral("  Selectively restored %1 moved window(s), %2 already correct")
                    .arg(result.restored)
                    .arg(result.skipped));
            if (hooks_.status)
                hooks_.status(QStringLiteral("Adjusted %1 window(s) for '%2'")
                                  .arg(result.restored)
                                  .arg(collection_name_),
                              2000);
        }
    } catch (const std::exception& error) {
        logging::console_print(
            QStringLiteral("Error in selective restore: %1").arg(QString::fromUtf8(error.what())));
    }
    // The placements just asked for are carried out while the finishing pause runs.
    ending_ = true;
    verified_at_ = _elapsed();
    ticks_->arm(RESTORE_FINISH_PAUSE, [this] { _tick(); });
}

void LayoutRestore::_judge_when_settled()
{
    int under_way = 0;
    try {
        under_way = context_.window_manager.placements_under_way();
    } catch (const NotImplementedError&) {
        // Placements there are done when they return.
    }
    if (under_way > 0 && _elapsed() - verified_at_ < RESTORE_SETTLE_LIMIT) {
        ticks_->arm(RESTORE_FAST_POLL, [this] { _tick(); });
        return;
    }
    outcome_ = _judge();
    logging::console_print(QStringLiteral("[RESTORE] %1").arg(outcome_.text()));
    _progress(outcome_.text());
    if (!outcome_.complete() && hooks_.status)
        hooks_.status(outcome_.text(), 10000);
    _finish();
}

RestoreOutcome LayoutRestore::_judge()
{
    RestoreOutcome outcome;
    std::vector<WindowRecord> running;
    for (const auto& [app, state] : apps_) {
        if (!state.runtime) {
            outcome.not_running << app;
            continue;
        }
        for (WindowRecord& record : _records_of(app, *state.runtime))
            running.push_back(std::move(record));
    }
    try {
        const LayoutCheck check =
            context_.window_manager.check_snapshot(running, RESTORE_TOLERANCE);
        outcome.placed = check.in_place;
        outcome.failed = int(check.off_place.size());
        outcome.not_found = int(check.missing_apps.size());
    } catch (const std::exception& error) {
        // Without a check the final verification's own count is all there is to tell.
        if (!dynamic_cast<const NotImplementedError*>(&error))
            logging::console_print(
                QStringLiteral("Error in layout check: %1").arg(QString::fromUtf8(error.what())));
        if (verification_) {
            outcome.placed = verification_->restored + verification_->skipped;
            outcome.failed = verification_->failed;
        }
    }
    return outcome;
}

void LayoutRestore::_finish()
{
    if (done_)
        return;
    done_ = true;
    ticks_->disarm();
    if (hooks_.close_progress)
        hooks_.close_progress();
    // A newer restore owns the window and the timer now.
    if (!_is_current())
        return;
    if (hooks_.outcome)
        hooks_.outcome(outcome_);
    if (hooks_.finished)
        hooks_.finished();
    if (hooks_.completion) {
        QTimer::singleShot(0, this, [this] {
            if (_is_current())
                hooks_.completion();
        });
    }
}

} // namespace korvane
