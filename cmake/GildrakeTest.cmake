# The one way a test reaches CTest.
#
#   gildrake_add_test(name SOURCES ... [LIBS ...])
#     A Qt Test executable, run offscreen, linked with gildrake_test_support (tests/support:
#     the window harness, the scripted dialogs, the fixtures' folder).
#   gildrake_add_test(name SCRIPT file [ARGS ...] TIMEOUT seconds [ENVIRONMENT ...])
#     A script that drives the real binary on an X server of its own; such tests run one at
#     a time.
function(gildrake_add_test name)
    cmake_parse_arguments(ARG "" "SCRIPT;TIMEOUT" "SOURCES;LIBS;ARGS;ENVIRONMENT" ${ARGN})
    if(ARG_SCRIPT)
        if(ARG_SOURCES OR ARG_LIBS OR NOT ARG_TIMEOUT)
            message(FATAL_ERROR "gildrake_add_test(${name}): a SCRIPT takes ARGS, TIMEOUT and ENVIRONMENT")
        endif()
        add_test(NAME ${name} COMMAND ${ARG_SCRIPT} ${ARG_ARGS})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL TRUE)
        if(ARG_ENVIRONMENT)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE gildrake_test_support ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(WIN32)
        # Under Wine the tests open real windows on the X server that scripts/test starts
        # for them (tests/windows/wine-run); the Windows platform is the one being tested.
        set_tests_properties(${name} PROPERTIES TIMEOUT 900)
    else()
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
            TIMEOUT 600)
    endif()
endfunction()
