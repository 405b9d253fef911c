# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology

# cmake -P script behind the install.consumer test; see CMakeLists.txt beside it.
cmake_minimum_required(VERSION 3.21)

function(run_checked what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}")
    endif()
    set(last_output "${output}" PARENT_SCOPE)
endfunction()

set(package_list "${PACKAGES}") # comma-separated, as the consumer takes it
string(REPLACE "," ";" PACKAGES "${PACKAGES}")
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

run_checked("Installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

# Only public headers are installed.
file(GLOB_RECURSE private_headers RELATIVE ${prefix} ${prefix}/include/*_p.h)
if(private_headers)
    message(FATAL_ERROR "Private headers installed: ${private_headers}")
endif()

set(configure_args -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${CONFIG}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DQt6_DIR=${Qt6_DIR}
    "-DVANTEL_CONSUMER_PACKAGES=${package_list}")
if(CXX_COMPILER_LAUNCHER)
    list(APPEND configure_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_COMPILER_LAUNCHER})
endif()
if(CXX_FLAGS)
    list(APPEND configure_args "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
endif()
run_checked("Configuring the consumer" ${CMAKE_COMMAND} ${configure_args})
run_checked("Building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --config ${CONFIG})

# The installed DLLs, where there is no run path.
if(WIN32)
    set(ENV{PATH} "${prefix}/bin;$ENV{PATH}")
endif()
foreach(package IN LISTS PACKAGES)
    string(TOLOWER ${package} name)
    file(GLOB_RECURSE program ${WORK_DIR}/build/use_${name} ${WORK_DIR}/build/use_${name}.exe)
    if(NOT program)
        message(FATAL_ERROR "No consumer program use_${name} was built")
    endif()
    list(GET program 0 program)
    run_checked("Running use_${name}" ${program})
    message(STATUS "use_${name}: ${last_output}")
endforeach()

# The installed launcher starts from its own folder and finds the six bundles beside it.
if(LAUNCHER)
    set(ENV{HOME} ${WORK_DIR}/home)
    set(ENV{XDG_DATA_HOME} ${WORK_DIR}/home/data)
    set(ENV{XDG_RUNTIME_DIR} ${WORK_DIR}/runtime)
    file(MAKE_DIRECTORY ${WORK_DIR}/runtime)
    file(CHMOD ${WORK_DIR}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(ENV{QT_QPA_PLATFORM} offscreen)
    set(ENV{QT_LOGGING_RULES} "default.debug=true")
    set(ENV{VANTEL_STANDIN_INIT} false)
    file(GLOB program ${prefix}/bin/VantelRadir ${prefix}/bin/VantelRadir.exe)
    if(NOT program)
        message(FATAL_ERROR "VantelRadir was not installed")
    endif()
    run_checked("Running the installed VantelRadir" ${program})
    foreach(bundle video preset2d i18n cfgwiki usageWiki project)
        string(FIND "${last_output}" "load  \"${bundle}.rcc\" true" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "The installed VantelRadir did not load ${bundle}.rcc:\n${last_output}")
        endif()
    endforeach()
endif()
