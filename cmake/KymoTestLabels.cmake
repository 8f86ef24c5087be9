# CTest labels by folder, so that a part of the suite runs alone (`tools/test live`,
# `ctest -L fuzz`): unit (a component through its interface, kymobar run headless), live (a
# virtual X server or a headless compositor), install (installed trees and packages), fuzz.
function(kymo_label_tests dir label)
    # A folder that is not part of the build is an error here, not a silently unlabelled part.
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} APPEND PROPERTY LABELS ${label})
endfunction()

if(BUILD_TESTING)
    foreach(dir platform/doscalls/tests platform/pmgpi/tests platform/pmwin/tests platform/rc/tests
                plugin/exchange/tests plugin/module/tests plugin/settings/tests plugin/widget/tests
                tests/interpreter)
        kymo_label_tests(${dir} unit)
    endforeach()
    # The live tests' folders are part of the build only with their display's option.
    if(KYMO_X11)
        kymo_label_tests(host/tests/live live)
    endif()
    if(KYMO_WAYLAND)
        kymo_label_tests(host/tests/wayland live)
    endif()
    kymo_label_tests(tests/install install)
    kymo_label_tests(fuzz fuzz)
endif()
