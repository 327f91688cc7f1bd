# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures rendered from SVG files at build time, with render-icon (tools/render-icon): the
# build's own, or in the cross build that of the host's Linux build in VELTRIO_HOST_BUILD
# (scripts/test passes build/main).
#
# VELTRIO_PICTURE_FORMAT is what the programs' pictures are in: "svg" where Qt Svg draws them at
# run time (Linux), "png" rendered here at 1x and 2x where the Qt has no Svg (Windows); vtui's
# SkinPicture_${VELTRIO_PICTURE_FORMAT}.cpp draws them.
if(VELTRIO_OS STREQUAL "linux")
  set(VELTRIO_PICTURE_FORMAT svg)
else()
  set(VELTRIO_PICTURE_FORMAT png)
  set(VELTRIO_HOST_BUILD "" CACHE PATH "The host's Linux build of Veltrio: its render-icon renders the pictures")
endif()

# veltrio_render_svg(<svg> <size> <png> [<size> <png>]...)
#
# A build step that renders <svg> into each <png> at its <size> (render-icon's forms: N,
# WIDTHxHEIGHT, @SCALE).
function(veltrio_render_svg svg)
  if(NOT CMAKE_CROSSCOMPILING)
    # The build's own (on Windows, a native build with Visual Studio builds it too).
    set(tool $<TARGET_FILE:render-icon>)
    set(tool_dependency render-icon)
  else()
    set(tool ${VELTRIO_HOST_BUILD}/tools/render-icon/render-icon)
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "The Windows build renders its pictures with the host's render-icon: set "
                          "VELTRIO_HOST_BUILD to a Linux build folder that has built it "
                          "(cmake --build build/main --target render-icon)")
    endif()
    set(tool_dependency ${tool})
  endif()
  set(outputs "")
  set(folders "")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs size png)
    list(APPEND outputs ${png})
    get_filename_component(folder ${png} DIRECTORY)
    list(APPEND folders ${folder})
  endwhile()
  list(REMOVE_DUPLICATES folders)
  get_filename_component(name ${svg} NAME)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folders}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${tool} ${svg} ${ARGN}
    DEPENDS ${tool_dependency} ${svg}
    COMMENT "Rendering ${name}"
    VERBATIM)
endfunction()
