# What `cmake --install <build> --prefix P` lays out, as the desktop's conventions ask:
#   P/lib/orvane/Orvane.app/                           the application folder as built, engine included
#   P/bin/orvane                                       a link to the executable in it
#   P/share/applications/app.orvane.Orvane.desktop     the desktop entry, naming the two installed files
#   P/share/icons/hicolor/256x256/apps/app.orvane.Orvane.png
# The executable finds its engine from its own place (through the link), as the built one does.
# The entry's paths are written at install time, so that --prefix given then is the one they name;
# DESTDIR, when set, only stages the files.

install(DIRECTORY ${ORVANE_BUNDLE_DIR} DESTINATION lib/orvane USE_SOURCE_PERMISSIONS
        PATTERN "__pycache__" EXCLUDE
        PATTERN "*.desktop" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/orvane.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME ${ORVANE_DESKTOP_ID}.png)

set(ORVANE_INSTALL_TEMPLATE ${PROJECT_SOURCE_DIR}/cmake/orvane.desktop.in)
install(CODE "set(ORVANE_DESKTOP_ID \"${ORVANE_DESKTOP_ID}\")
set(ORVANE_INSTALL_TEMPLATE \"${ORVANE_INSTALL_TEMPLATE}\")")
install(CODE [[
    set(staged "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${staged}/bin")
    file(CREATE_LINK ../lib/orvane/Orvane.app/Contents/MacOS/orvane "${staged}/bin/orvane" SYMBOLIC)
    message(STATUS "Installing: ${staged}/bin/orvane")

    set(ORVANE_DESKTOP_EXEC "${CMAKE_INSTALL_PREFIX}/bin/orvane")
    set(ORVANE_DESKTOP_ICON "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/${ORVANE_DESKTOP_ID}.png")
    file(READ "${ORVANE_INSTALL_TEMPLATE}" template)
    string(CONFIGURE "${template}" entry @ONLY)
    # The menu's entry, and the one the application folder carries beside its icon.
    foreach(place "share/applications"
                  "lib/orvane/Orvane.app/Contents/Resources")
        file(MAKE_DIRECTORY "${staged}/${place}")
        file(WRITE "${staged}/${place}/${ORVANE_DESKTOP_ID}.desktop" "${entry}")
        message(STATUS "Installing: ${staged}/${place}/${ORVANE_DESKTOP_ID}.desktop")
    endforeach()
]])
