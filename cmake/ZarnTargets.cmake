# SPDX-License-Identifier: GPL-3.0-or-later
# Per-target settings: warnings everywhere (errors with ZARN_WERROR), sanitizers only where
# asked for, with the sanitizer's defaults of AsanDefaultOptions.cpp in every program.

function(zarn_target_settings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
        if(ZARN_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
    if(ZARN_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                                 -fno-sanitize-recover=undefined
                                                 -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
        get_target_property(_type ${target} TYPE)
        if(_type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/AsanDefaultOptions.cpp)
        endif()
    endif()
    if(ZARN_TSAN)
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
endfunction()

# Collects the sources of one folder, so that adding a file needs no CMake edit.
function(zarn_glob_sources out dir)
    file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(${out} ${_src} PARENT_SCOPE)
endfunction()
