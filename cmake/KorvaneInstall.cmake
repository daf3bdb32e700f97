# `cmake --install` lays Korvane out as a freedesktop application: the program on the PATH, its
# menu entry, and a scalable icon in the hicolor theme that every desktop falls back to. The entry
# and the icon are named by the application id (KORVANE_APP_ID), which is also the icon name the
# entry refers to.
include(GNUInstallDirs)

install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/${KORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/${KORVANE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The countdown alarm's sound, which the program looks for in its data folder.
install(FILES ${PROJECT_SOURCE_DIR}/resources/alarm.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane)
