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
#
# Every unit is compiled with the shared precompiled headers in front (Precompiled.cmake;
# ORVANE_PRECOMPILED_HEADERS=OFF leaves them out). With ORVANE_UNITY_BUILD=ON, which scripts/build.sh
# (and so scripts/test.sh and CI) turns on, a library's or test program's sources are also compiled
# ORVANE_UNITY_BATCH (six) at a time, as one unit each (a unity build): most of a unit's compile
# time went to the templates every file shares (Qt, QCoro, Boost.JSON, GoogleTest, the record
# coder), which a batch generates once, so a clean build takes far less processor time. A plain
# cmake build leaves it off, so that changing one file compiles that file alone.
#
# Since the scripts' builds batch, the names a file keeps to itself (inside `namespace {` or
# `static`) and its macros meet those of the other files of its folder there: two file-local
# classes, constants or same-typed functions of one name are refused by the compiler; file-local
# functions of one name with other parameters would overload each other, which the test
# build.LocalFunctionNames refuses (cmake/check-local-names.py) in every build, batched or not.
# Give one of the two a name of its own; #undef a file's macro at its end.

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
    orvane_precompiled(${target} app)
    orvane_unity(${target})
endfunction()

option(ORVANE_UNITY_BUILD "Compile the sources of each target a few at a time as one unit (the scripts' and CI's builds)" OFF)
set(ORVANE_UNITY_BATCH 6 CACHE STRING "Sources of one target compiled together as one unit when ORVANE_UNITY_BUILD is on")

function(orvane_unity target)
    # The folders whose file-local names the batched builds make meet (see above).
    get_target_property(folder ${target} SOURCE_DIR)
    set_property(GLOBAL APPEND PROPERTY orvane_unity_folders ${folder})
    if(ORVANE_UNITY_BUILD AND ORVANE_UNITY_BATCH GREATER 0)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_BATCH})
        # GCC keeps this warning out of a unit's main file only; in a batch no file is the main one.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        orvane_glib_units(${target} glib)
        if(glib)
            set_source_files_properties(${glib} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endif()
endfunction()

# A test that the files of each folder keep distinct names to themselves (see above).
function(orvane_unity_check)
    get_property(folders GLOBAL PROPERTY orvane_unity_folders)
    if(folders)
        list(REMOVE_DUPLICATES folders)
        add_test(NAME build.LocalFunctionNames
                 COMMAND ${ORVANE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/check-local-names.py ${folders})
    endif()
    # No lambda or braced temporary inside a co_await expression (cmake/check-coawait-temporaries.py).
    add_test(NAME build.CoAwaitTemporaries
             COMMAND ${ORVANE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/check-coawait-temporaries.py
                     ${PROJECT_SOURCE_DIR}/Orvane ${PROJECT_SOURCE_DIR}/tests)
    # No test, benchmark or script writes a fixed name in the shared temporary folder
    # (cmake/check-temporary-names.py).
    add_test(NAME build.NoFixedTemporaryNames
             COMMAND ${ORVANE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/check-temporary-names.py
                     ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/scripts)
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
    orvane_precompiled(${target} tests)
    orvane_unity(${target})
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
        DISCOVERY_TIMEOUT 60)
endfunction()
