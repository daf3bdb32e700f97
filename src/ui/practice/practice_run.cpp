// The practice run of the practice window: Start/Resume Practice, opening the entry, restoring
// its saved layout and bringing up its timer.

#include "ui/practice/practice_window.h"

#include "core/database/store.h"
#include "core/logging.h"
#include "core/practice/effective_settings.h"
#include "core/preferences.h"
#include "core/utils/system_adapter.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/practice/practice_controls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>

#include <exception>

namespace korvane {

namespace {

constexpr Seconds AFTER_CLEANUP{0.5};
// Two files of one application open this far apart unless the application has its own delay.
constexpr double SAME_APP_PAUSE_SEC = 0.5;

QString run_name(const PlaylistItem& entry)
{
    if (entry.asset)
        return entry.asset->name;
    if (entry.collection)
        return entry.collection->name;
    return QStringLiteral("Practice Item");
}

void close_box(QProgressDialog* box)
{
    if (!box)
        return;
    box->close();
    box->deleteLater();
}

void set_label(QProgressDialog* box, const QString& text)
{
    if (!box)
        return;
    box->setLabelText(text);
    box->raise();
    box->activateWindow();
    QCoreApplication::processEvents();
}

} // namespace

LayoutRestore* PracticeWindow::current_restore() const
{
    for (const auto& restore : restores_) {
        if (restore->token() == restore_tokens_.latest() && !restore->is_done())
            return restore.get();
    }
    return nullptr;
}

Waiter& PracticeWindow::_waiter()
{
    static EventLoopWaiter event_loop;
    return run_services_.waiter ? *run_services_.waiter : event_loop;
}

EntryLauncher PracticeWindow::_launcher()
{
    FileOpener opener = run_services_.open_file;
    if (!opener)
        opener = [](const QString& path, const std::optional<QString>& app) {
            return open_in_default_app(path, app);
        };
    return EntryLauncher(store_, wm_, _waiter(), std::move(opener));
}

QProgressDialog* PracticeWindow::_open_progress(const QString& title, const QString& label)
{
    auto* box = new QProgressDialog(label, QString(), 0, 0, this);
    box->setWindowTitle(title);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                        Qt::WindowTitleHint);
    box->setCancelButton(nullptr);
    box->setMinimumDuration(0);
    box->setAutoClose(false);
    box->setAutoReset(false);
    box->setValue(0);
    box->show();
    set_label(box, label);
    return box;
}

bool PracticeWindow::_ask_to_open_preferences(const QString& title, const QString& text)
{
    const bool yes = QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::Yes) == QMessageBox::Yes;
    if (yes && open_settings_)
        open_settings_();
    return yes;
}

void PracticeWindow::_on_start_practice_click()
{
    if (!current_item_) {
        QMessageBox::warning(this, QStringLiteral("No Item Selected"),
                             QStringLiteral("Please select a playlist item first."));
        return;
    }
    const bool switching =
        last_launched_item_id_ && last_launched_item_id_ != current_playlist_item_id_;
    if (timer_dialog_ && !switching) {
        _update_timer_settings();
        timer_dialog_->_switch_to_compact();
        timer_dialog_->show();
        timer_dialog_->raise();
        timer_dialog_->activateWindow();
        minimize_for_timer();
        return;
    }
    // Destroyed, not hidden: a timer of another entry must never count, click or ring again.
    timer_dialog_.reset();
    const QString name = run_name(*current_item_);
    const QString opening = QString::fromUtf8("Preparing your practice session\u2026\n\nOpening "
                                              "\u2018%1\u2019\u2026")
                                .arg(name);
    QProgressDialog* progress = _open_progress(
        QStringLiteral("Korvane"),
        switching ? QString::fromUtf8("Preparing your practice session\u2026\n\nClosing the "
                                      "previous item \u2014 \u2018%1\u2019 is up next.")
                        .arg(name)
                  : opening);
    if (switching) {
        _launcher().cleanup_previous(last_opened_apps_,
                                     prefs::read(*settings_, prefs::DESKTOP_CLEANUP_ENABLED));
        set_label(progress, opening);
        _waiter().wait(AFTER_CLEANUP);
    }
    start_action_->setText(QStringLiteral("Resume Practice"));
    _launch_timer(prefs::read(*settings_, prefs::TIMER_AUTO_START_WITH_METRONOME),
                  prefs::read(*settings_, prefs::TIMER_AUTO_START_ON_ITEM_LAUNCH), progress);
}

void PracticeWindow::_launch_timer(bool with_metronome, bool start_immediately,
                                   QProgressDialog* progress)
{
    QPointer<QProgressDialog> box(progress);
    timer_dialog_.reset();
    if (!current_item_) {
        close_box(box);
        return;
    }
    const PlaylistItem entry = *current_item_;
    const QString name = run_name(entry);
    TimerLaunchSettings settings;
    try {
        settings = timer_launch_settings(
            store_,
            {controls_->minutes(), controls_->bpm(), controls_->combo_subdivision()->currentText()},
            entry);
    } catch (const std::exception& error) {
        close_box(box);
        show_error_box(this, QStringLiteral("Error Starting Practice"),
                       QStringLiteral("The practice item could not be read:"),
                       QString::fromUtf8(error.what()));
        return;
    }

    EntryLauncher launcher = _launcher();
    launcher.minimize_browser_if_not_needed(entry);
    const bool cleaned = launcher.cleanup_previous(
        last_opened_apps_, prefs::read(*settings_, prefs::DESKTOP_CLEANUP_ENABLED));
    set_label(
        box,
        QString::fromUtf8("Opening \u2018%1\u2019\u2026\n\nStarting apps, please wait.").arg(name));
    if (cleaned)
        _waiter().wait(AFTER_CLEANUP);

    OpenedEntry opened;
    try {
        opened = launcher.open(entry, app_mapping_, locked_apps_, app_restore_delays_,
                               SAME_APP_PAUSE_SEC);
    } catch (const std::exception& error) {
        opened.failures << QString::fromUtf8(error.what());
        opened.first_error = QString::fromUtf8(error.what());
    }
    // What did open is put away with the next entry, also when this launch ends here.
    last_opened_apps_ = opened.apps;
    if (entry.asset && opened.first_error) {
        close_box(box);
        const QString path = entry.asset->path;
        const QString file_name = path.section(u'/', -1);
        const int dot = file_name.lastIndexOf(u'.');
        _ask_to_open_preferences(
            QStringLiteral("Unable to Open File"),
            QStringLiteral("Could not open %1\n\nError: %2\n\nThe file type '%3' may not have a "
                           "default application configured, or the application name has "
                           "changed.\n\nWould you like to open Preferences to set the default "
                           "application manually?")
                .arg(file_name, *opened.first_error, dot < 0 ? QString() : file_name.mid(dot)));
        return;
    }
    if (!opened.failures.isEmpty()) {
        close_box(box);
        if (_ask_to_open_preferences(
                QStringLiteral("Unable to Open %1 File(s)").arg(opened.failures.size()),
                QStringLiteral("Could not open the following files:\n\n%1\n\nThe file types may "
                               "not have default applications configured, or the application "
                               "names have changed.\n\nWould you like to open Preferences to set "
                               "the default applications manually?")
                    .arg(opened.failures.join(u'\n'))))
            return;
    }
    last_launched_item_id_ = entry.id;

    bool restore_started = false;
    if (opened.is_entry_with_files) {
        try {
            restore_started = _start_layout_restore(
                entry, opened.baseline, box, [this, with_metronome, start_immediately] {
                    _maybe_autostart_after_restore(with_metronome, start_immediately);
                });
        } catch (const std::exception& error) {
            logging::console_print(QStringLiteral("Error restoring window layout: %1")
                                       .arg(QString::fromUtf8(error.what())));
        }
    }

    controls_->stop_metronome();
    timer_dialog_ = std::make_unique<TimerDialog>(_timer_services(), settings.minutes, name,
                                                  entry.id, settings.bpm, settings.subdivision,
                                                  settings.timer_mode, settings.time_signature);
    timer_dialog_->show();
    timer_dialog_->_switch_to_compact();
    if (start_immediately && !restore_started)
        _start_timer_dialog_now(with_metronome);
    if (!restore_started) {
        close_box(box);
        showMinimized();
    }
}

bool PracticeWindow::_start_layout_restore(const PlaylistItem& entry,
                                           const std::shared_ptr<const LaunchBaseline>& baseline,
                                           QProgressDialog* handed_over,
                                           std::function<void()> completion)
{
    const std::optional<WindowSnapshot> layout = _launcher().saved_layout(entry);
    if (!layout)
        return false;
    std::erase_if(restores_, [](const auto& restore) { return restore->is_done(); });

    QPointer<QProgressDialog> box(handed_over);
    const QString name = run_name(entry);
    if (box) {
        box->setWindowTitle(QStringLiteral("Restoring Window Layout"));
        box->setCancelButtonText(QStringLiteral("Skip"));
        set_label(box, QString::fromUtf8("Opening \u2018%1\u2019\u2026\n\nWaiting for apps to "
                                         "launch\u2026")
                           .arg(name));
    } else {
        box = _open_progress(QStringLiteral("Restoring Window Layout"),
                             QStringLiteral("Opening apps..."));
        box->setCancelButtonText(QStringLiteral("Skip"));
    }

    RestoreHooks hooks;
    hooks.progress = [box](const QString& text) {
        set_label(box, text);
    };
    hooks.close_progress = [box] {
        close_box(box);
    };
    hooks.finished = [this] {
        if (!timer_dialog_ || !timer_dialog_->is_compact())
            showMinimized();
    };
    hooks.completion = std::move(completion);
    hooks.window_restored = [box] {
        set_label(box, box ? box->labelText() : QString());
    };
    hooks.status = [this](const QString& text, int ms) {
        statusBar()->showMessage(text, ms);
    };

    static SteadyClock steady;
    auto ticks = run_services_.restore_ticks ? run_services_.restore_ticks()
                                             : std::make_unique<QTimerTickSource>();
    restores_.push_back(std::make_unique<LayoutRestore>(
        LayoutRestore::Context{
            wm_, identities_, run_services_.clock ? *run_services_.clock : steady, restore_tokens_},
        std::move(ticks), RestoreSettings::read(*settings_), app_restore_delays_,
        std::move(hooks)));
    LayoutRestore* restore = restores_.back().get();
    connect(box, &QProgressDialog::canceled, restore, [restore] { restore->skip(); });
    restore->start(layout->snapshot_data, name, baseline);
    return true;
}

void PracticeWindow::_start_timer_dialog_now(bool with_metronome)
{
    if (!timer_dialog_)
        return;
    if (with_metronome)
        timer_dialog_->start_with_metronome();
    else
        timer_dialog_->start_timer();
    timer_dialog_->_toggle_compact_timer(with_metronome);
}

void PracticeWindow::_maybe_autostart_after_restore(bool with_metronome, bool start_immediately)
{
    // The user may have closed the timer while the layout was being restored.
    if (start_immediately && timer_dialog_ && timer_dialog_->isVisible())
        _start_timer_dialog_now(with_metronome);
}

void PracticeWindow::_update_timer_settings()
{
    if (!timer_dialog_)
        return;
    TimerMetronome& metronome = timer_dialog_->metronome();
    metronome.set_bpm(controls_->bpm());
    metronome.set_subdivision(controls_->subdivision_key());
    metronome.set_time_signature(controls_->combo_time_signature()->currentText());
}

} // namespace korvane
