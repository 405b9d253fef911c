# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology

# Warnings and sanitizers for every target of this project.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-deprecated-declarations)

# Keep Q_ASSERT alive in the test and sanitizer builds.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_definitions(QT_FORCE_ASSERTS)
endif()

if(VANTEL_SANITIZE)
    string(REPLACE ";" "," _vantel_sanitizers "${VANTEL_SANITIZE}")
    add_compile_options(-fsanitize=${_vantel_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${_vantel_sanitizers})
endif()
