# Helpers that give every folder of Orvane/ and tests/ the same shape.
#
#   orvane_library(<folder> SOURCES ... [DEPS ...])
#       One static library per folder of Orvane/, named orvane_<folder> with '-' turned into '_'
#       (Orvane/app-model -> orvane_app_model). Its include root is Orvane/, so sources include
#       each other as "records/Coding.h", "platform/Observed.h", ...
#
#   orvane_test(<folder> SOURCES ... [DEPS ...] [PLAIN])
#       One GoogleTest executable per folder of tests/, named test_<folder>. By default it links the
#       shared Qt test main (offscreen QApplication); PLAIN links GoogleTest's own main instead, for
#       folders that need no Qt at all.

# moc runs through a small wrapper (see moc-wrapper.sh); every target with AUTOMOC uses it.
function(orvane_automoc target)
    get_target_property(moc Qt6::moc IMPORTED_LOCATION)
    set(wrapper ${CMAKE_BINARY_DIR}/orvane-moc)
    if(NOT EXISTS ${wrapper})
        file(WRITE ${wrapper} "#!/bin/sh\nexec ${PROJECT_SOURCE_DIR}/cmake/moc-wrapper.sh ${moc} \"$@\"\n")
        file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE ${wrapper})
endfunction()

# Tests know where the sources, the build and the engine's interpreter are (support/TestPaths.h).
function(orvane_test_paths target)
    target_compile_definitions(${target} PRIVATE
        ORVANE_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ORVANE_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}"
        ORVANE_TEST_PYTHON="${ORVANE_PYTHON}")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()

function(orvane_target_name folder out)
    string(REPLACE "-" "_" name "${folder}")
    set(${out} "orvane_${name}" PARENT_SCOPE)
endfunction()

function(orvane_library folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    orvane_target_name(${folder} target)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Orvane)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    orvane_automoc(${target})
endfunction()

function(orvane_test folder)
    cmake_parse_arguments(ARG "PLAIN" "" "SOURCES;DEPS" ${ARGN})
    string(REPLACE "-" "_" name "${folder}")
    set(target "test_${name}")
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock)
    if(ARG_PLAIN)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    else()
        target_link_libraries(${target} PRIVATE orvane_test_support orvane_test_main)
    endif()
    orvane_automoc(${target})
    orvane_test_paths(${target})
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
        DISCOVERY_TIMEOUT 60)
endfunction()
