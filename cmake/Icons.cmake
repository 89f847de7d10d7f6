# SPDX-License-Identifier: GPL-3.0-or-later
# The PNG icons, rendered from the SVGs in packaging/ at build time: the program's icon (in
# the window, compiled into zarn) and the icon of structure files (named by the MIME type).
# packaging/ installs them beside the SVGs.
find_program(ZARN_RSVG_CONVERT rsvg-convert REQUIRED)
set(ZARN_ICON_SIZES 16 24 32 48 64 128 256)
set(ZARN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ZARN_MIME_ICON application-x-zarn-structure)

# zarn_render_icon(OUT SVG CONTEXT NAME): OUT gets the PNG files, one per size, as
# icons/<size>x<size>/<context>/<name>.png, the layout of an icon theme.
function(zarn_render_icon out svg context name)
    set(_pngs)
    foreach(_size IN LISTS ZARN_ICON_SIZES)
        set(_dir ${ZARN_ICON_DIR}/${_size}x${_size}/${context})
        add_custom_command(
            OUTPUT ${_dir}/${name}.png
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
            COMMAND ${ZARN_RSVG_CONVERT} --width=${_size} --height=${_size} --keep-aspect-ratio
                    --output=${_dir}/${name}.png ${svg}
            DEPENDS ${svg}
            VERBATIM)
        list(APPEND _pngs ${_dir}/${name}.png)
    endforeach()
    set(${out} ${_pngs} PARENT_SCOPE)
endfunction()

zarn_render_icon(ZARN_APP_ICON_PNGS ${PROJECT_SOURCE_DIR}/packaging/${ZARN_APP_ID}.svg apps
                 ${ZARN_APP_ID})
zarn_render_icon(ZARN_MIME_ICON_PNGS
                 ${PROJECT_SOURCE_DIR}/packaging/${ZARN_MIME_ICON}.svg mimetypes ${ZARN_MIME_ICON})
add_custom_target(zarn_icons ALL DEPENDS ${ZARN_APP_ICON_PNGS} ${ZARN_MIME_ICON_PNGS})
