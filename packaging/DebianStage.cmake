# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files before it builds the .deb: what Debian asks of a package
# that a plain `cmake --install` does not do. The programs are stripped, the man pages name
# the package's paths and are compressed, as is the changelog, whose newest entry must be the
# package's version.
set(_usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${_usr}/bin)
    message(FATAL_ERROR "no staged files in ${_usr}")
endif()

# Stripped as dh_strip does: no symbols, and no compiler notes (.comment, .note); the
# programs and zarnctl's module of commands, which keep their dynamic symbols.
find_program(_strip strip REQUIRED)
file(GLOB _programs ${_usr}/bin/* ${_usr}/lib/zarn/zarnctl/*.so)
foreach(_program IN LISTS _programs)
    execute_process(COMMAND ${_strip} --remove-section=.comment --remove-section=.note
                            ${_program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

find_program(_gzip gzip REQUIRED)
file(GLOB _pages ${_usr}/share/man/man1/*.1)
foreach(_page IN LISTS _pages)
    # The pages were made for the build's prefix; the package installs to its own.
    if(NOT CPACK_ZARN_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
        file(READ ${_page} _text)
        string(REPLACE "${CPACK_ZARN_INSTALL_PREFIX}/" "${CPACK_PACKAGING_INSTALL_PREFIX}/"
               _text "${_text}")
        file(WRITE ${_page} "${_text}")
    endif()
    # -n: no name or time stamp inside, so the same sources give the same package.
    execute_process(COMMAND ${_gzip} -9nf ${_page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(_doc ${_usr}/share/doc/${CPACK_PACKAGE_NAME})
file(STRINGS ${_doc}/changelog _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with \"${_top}\", "
                        "not with version ${CPACK_PACKAGE_VERSION}: add its entry")
endif()
execute_process(COMMAND ${_gzip} -9nf ${_doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
