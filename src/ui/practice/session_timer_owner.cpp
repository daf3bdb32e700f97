#include "ui/practice/session_timer_owner.h"

#include "practice/practice_session.h"
#include "window_management/window_helpers.h"

#include <QTimer>

namespace korvane {

SessionTimerOwner::SessionTimerOwner(PracticeSession& session)
    : session_(session)
{
}

Store& SessionTimerOwner::store()
{
    return session_.store();
}

std::optional<qint64> SessionTimerOwner::current_entry_id() const
{
    return session_.current_entry_id();
}

void SessionTimerOwner::replace_current_item(const PlaylistItem& item)
{
    session_.entry_stored(item);
}

void SessionTimerOwner::store_entry_minutes(qint64 entry_id, int minutes)
{
    session_.store_entry_minutes(entry_id, minutes);
}

void SessionTimerOwner::refresh_playlist_items()
{
    session_.refresh_listing();
}

void SessionTimerOwner::show_status(const QString& text, int milliseconds)
{
    session_.report_status(text, milliseconds);
}

void SessionTimerOwner::minimize_for_timer()
{
    session_.timer_went_compact();
}

void SessionTimerOwner::return_from_timer()
{
    session_.timer_returned();
}

std::optional<PlaylistItem> SessionTimerOwner::entry_beside(qint64 entry_id, int offset)
{
    return session_.entry_beside(entry_id, offset);
}

void SessionTimerOwner::move_to_entry(qint64 entry_id)
{
    QTimer::singleShot(0, &session_,
                       [session = &session_, entry_id] { session->move_to_entry(entry_id); });
}

void SessionTimerOwner::entry_asset_switched(qint64 entry_id)
{
    QTimer::singleShot(0, &session_, [session = &session_, entry_id] {
        try {
            session->entry_asset_switched(entry_id);
        } catch (const std::exception& error) {
            session->report_status(QStringLiteral("The practice item could not be reloaded: %1")
                                       .arg(QString::fromUtf8(error.what())),
                                   4000);
        }
    });
}

std::optional<LayoutCaptureSources> SessionTimerOwner::layout_capture_sources()
{
    LayoutCaptureSources sources{
        &session_.window_manager(), session_.app_mapping(), {}, get_default_browser};
    const QVariantMap& locked = session_.locked_apps();
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        sources.locked_apps[it.key()] = it.value().toString();
    return sources;
}

} // namespace korvane
