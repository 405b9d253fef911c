# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology

# Warnings and sanitizers for every target of this project. Deprecations stay visible, so a Qt
# upgrade shows what it takes away.
if(MSVC)
    # Standard conformance and a true __cplusplus, as Qt 6 needs; sources are UTF-8.
    add_compile_options(/W4 /permissive- /Zc:__cplusplus /utf-8)
else()
    add_compile_options(-Wall -Wextra -Wpedantic)
endif()

# Keep Q_ASSERT alive in the test and sanitizer builds.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_definitions(QT_FORCE_ASSERTS)
endif()

if(VANTEL_SANITIZE)
    if(MSVC)
        # MSVC has AddressSanitizer only.
        if(NOT VANTEL_SANITIZE STREQUAL "address")
            message(FATAL_ERROR "MSVC supports VANTEL_SANITIZE=address only")
        endif()
        add_compile_options(/fsanitize=address)
    else()
        string(REPLACE ";" "," _vantel_sanitizers "${VANTEL_SANITIZE}")
        add_compile_options(-fsanitize=${_vantel_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=${_vantel_sanitizers})
    endif()
endif()
