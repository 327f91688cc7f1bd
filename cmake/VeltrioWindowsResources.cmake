# SPDX-License-Identifier: GPL-3.0-or-later
# veltrio_windows_resources(<target> DESCRIPTION <text> [ICON <svg>])
#
# The Windows build only: gives <target> (a program or DLL) its version resource (the project's
# version, the file's name and description, as Explorer's properties show them) and, with ICON,
# its icon, rendered from the SVG at build time into a .ico of 256 x 256 pixels. Elsewhere it does
# nothing.
function(veltrio_windows_resources target)
  if(NOT VELTRIO_OS STREQUAL "windows")
    return()
  endif()
  cmake_parse_arguments(R "" "DESCRIPTION;ICON" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  set(file_name ${target}.exe)
  set(file_type VFT_APP)
  if(type STREQUAL "SHARED_LIBRARY")
    set(file_name ${target}.dll)
    set(file_type VFT_DLL)
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(icon_line "")
  if(R_ICON)
    set(ico ${folder}/${target}.ico)
    veltrio_render_svg(${R_ICON} 256 ${ico})
    set(icon_line "1 ICON \"${ico}\"")
  endif()
  set(v ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  file(CONFIGURE OUTPUT ${folder}/${target}.rc @ONLY CONTENT [[
#include <winver.h>
@icon_line@
1 VERSIONINFO
FILEVERSION @v@
PRODUCTVERSION @v@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE @file_type@
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Veltrio"
      VALUE "FileDescription", "@R_DESCRIPTION@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@target@"
      VALUE "LegalCopyright", "GPL-3.0-or-later"
      VALUE "OriginalFilename", "@file_name@"
      VALUE "ProductName", "Veltrio"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]])
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
  if(R_ICON)
    set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS ${ico})
  endif()
endfunction()
