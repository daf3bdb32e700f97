// korvane_archive_preview DB_PATH SEARCH: the playlist archive window on its own, with SEARCH
// typed into its search field and the first playlist that stays shown, in the program's style;
// for scripts/screenshot.sh.

#include "core/database/store.h"
#include "ui/library/playlist_archive_window.h"
#include "ui/style/style.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include <cstdio>
#include <exception>

using namespace korvane;

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane_archive_preview DB_PATH SEARCH\n");
        return 2;
    }
    try {
        Store store(QString::fromLocal8Bit(argv[1]));
        QApplication app(argc, argv);
        apply_app_style(app);
        PlaylistArchiveWindow window(store, nullptr);
        window.search_box()->setText(QString::fromLocal8Bit(argv[2]));
        QListView* list = window.playlist_list();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (!list->isRowHidden(row)) {
                window.on_playlist_selected(list->model()->index(row, 0));
                list->setCurrentIndex(list->model()->index(row, 0));
                break;
            }
        }
        window.show();
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
