# SPDX-License-Identifier: GPL-3.0-or-later
# Optimised builds (and so the .deb) get the distribution's hardening: stack protector,
# _FORTIFY_SOURCE, format checks, RELRO and BIND_NOW, PIE. zarn parses files and serial data
# it cannot trust. On Debian the flags come from dpkg-buildflags; elsewhere the same set is
# used. Sanitizer and fuzz builds keep their own instrumentation instead.
option(ZARN_HARDENING "Build optimised configurations with hardening flags" ON)

set(ZARN_HARDENING_FLAGS)
set(ZARN_HARDENING_LINK_FLAGS)
if(ZARN_HARDENING AND NOT ZARN_SANITIZE AND NOT ZARN_TSAN AND NOT ZARN_FUZZ
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    find_program(ZARN_DPKG_BUILDFLAGS dpkg-buildflags)
    set(_flags)
    if(ZARN_DPKG_BUILDFLAGS)
        foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                        ${ZARN_DPKG_BUILDFLAGS} --get ${_kind}
                OUTPUT_VARIABLE _out OUTPUT_STRIP_TRAILING_WHITESPACE)
            separate_arguments(_out UNIX_COMMAND "${_out}")
            list(APPEND _flags ${_out})
        endforeach()
    else()
        set(_flags -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat
                   -Werror=format-security -Wl,-z,relro -Wl,-z,now)
    endif()
    # Only the hardening: optimisation, debug information and prefix maps stay the preset's.
    foreach(_f IN LISTS _flags)
        if(_f MATCHES "^-Wl,")
            list(APPEND ZARN_HARDENING_LINK_FLAGS ${_f})
        elseif(_f MATCHES "^(-fstack-protector|-fstack-clash|-fcf-protection|-D_FORTIFY_SOURCE|-Wformat|-Werror=format-security|-mbranch-protection)")
            list(APPEND ZARN_HARDENING_FLAGS ${_f})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES ZARN_HARDENING_FLAGS)
    list(REMOVE_DUPLICATES ZARN_HARDENING_LINK_FLAGS)

    # _FORTIFY_SOURCE needs optimisation: a Debug build is left as it is.
    set(_optimised $<NOT:$<CONFIG:Debug>>)
    add_compile_options("$<${_optimised}:${ZARN_HARDENING_FLAGS}>")
    add_link_options("$<${_optimised}:${ZARN_HARDENING_LINK_FLAGS}>")
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    message(STATUS "Hardening (optimised builds): ${ZARN_HARDENING_FLAGS} ${ZARN_HARDENING_LINK_FLAGS}")
endif()
