# Lays out the application folder that the application and its engine launcher expect:
#   Orvane.app/Contents/MacOS/orvane                               the executable
#   Orvane.app/Contents/Info.plist                                 identity, version, build stamp, edition
#   Orvane.app/Contents/Resources/QorBackend/python/bin/python3.12 the interpreter (a link)
#   Orvane.app/Contents/Resources/QorBackend/site-packages/orvane   the bundled engine package
#   Orvane.app/Contents/Resources/app.orvane.Orvane.desktop        the desktop entry, and its icon orvane.png

set(ORVANE_BUNDLE_DIR ${PROJECT_BINARY_DIR}/Orvane.app)
set(ORVANE_BACKEND_DIR ${ORVANE_BUNDLE_DIR}/Contents/Resources/QorBackend)

# Build stamp, read once at configure time.
find_package(Git QUIET)
set(ORVANE_BUILD_COMMIT "")
set(ORVANE_BUILD_DIRTY "false")
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE ORVANE_BUILD_COMMIT
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_status STREQUAL "")
        set(ORVANE_BUILD_DIRTY "true")
    endif()
endif()
string(TIMESTAMP ORVANE_BUILD_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)

# The commit key is written only when there is a commit to name.
set(ORVANE_PLIST_COMMIT "")
if(NOT ORVANE_BUILD_COMMIT STREQUAL "")
    set(ORVANE_PLIST_COMMIT "\t<key>QorBuildCommit</key>\n\t<string>${ORVANE_BUILD_COMMIT}</string>\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/Info.plist.in ${ORVANE_BUNDLE_DIR}/Contents/Info.plist @ONLY)

# The desktop entry that names the application's windows, with the icon beside it. Its file name is
# the desktop identifier the application tells the desktop (a reverse domain name and the
# application's name, as the desktop's conventions ask).
set(ORVANE_DESKTOP_ID "app.orvane.Orvane")
set(ORVANE_DESKTOP_EXEC "${ORVANE_BUNDLE_DIR}/Contents/MacOS/orvane")
set(ORVANE_DESKTOP_ICON "${ORVANE_BUNDLE_DIR}/Contents/Resources/orvane.png")
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvane.desktop.in
               ${ORVANE_BUNDLE_DIR}/Contents/Resources/${ORVANE_DESKTOP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvane.png ${ORVANE_BUNDLE_DIR}/Contents/Resources/orvane.png COPYONLY)
# An entry an earlier build wrote under another name goes, so a reused build folder holds one.
file(GLOB orvane_other_entries ${ORVANE_BUNDLE_DIR}/Contents/Resources/*.desktop)
list(REMOVE_ITEM orvane_other_entries ${ORVANE_BUNDLE_DIR}/Contents/Resources/${ORVANE_DESKTOP_ID}.desktop)
if(orvane_other_entries)
    file(REMOVE ${orvane_other_entries})
endif()

file(MAKE_DIRECTORY ${ORVANE_BACKEND_DIR}/python/bin ${ORVANE_BACKEND_DIR}/site-packages)
file(CREATE_LINK ${ORVANE_PYTHON} ${ORVANE_BACKEND_DIR}/python/bin/python3.12 SYMBOLIC)

# The engine package is copied on every build so that the bundle always carries the current one.
add_custom_target(orvane_bundled_engine ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVANE_BACKEND_DIR}/site-packages/orvane
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/engine/orvane
            ${ORVANE_BACKEND_DIR}/site-packages/orvane
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVANE_BACKEND_DIR}/site-packages/orvane/__pycache__
    COMMENT "Copying the engine into the application bundle"
    VERBATIM)

# Every application library that exists joins the executable.
set(orvane_app_libraries "")
foreach(folder IN LISTS ORVANE_FOLDERS)
    orvane_target_name(${folder} target)
    if(TARGET ${target})
        list(APPEND orvane_app_libraries ${target})
    endif()
endforeach()

add_executable(orvane ${PROJECT_SOURCE_DIR}/Orvane/main.cpp)
target_link_libraries(orvane PRIVATE ${orvane_app_libraries} Qt6::Widgets)
target_include_directories(orvane PRIVATE ${PROJECT_SOURCE_DIR}/Orvane)
target_compile_definitions(orvane PRIVATE ORVANE_DESKTOP_ID="${ORVANE_DESKTOP_ID}")
set_target_properties(orvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_BUNDLE_DIR}/Contents/MacOS)
add_dependencies(orvane orvane_bundled_engine)
