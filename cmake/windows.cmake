# The Windows product: a GUI-subsystem vorlent.exe with WinMain as its entry,
# its resources made from readable sources, the build checks and the package.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# A test that runs a program of this build runs it under Wine, on a Wine
# desktop (display and prefix) of this pool that it has to itself
# (e2e/desktop.py; e2e/CMakeLists.txt has the pool's fixture).
set(VORLENT_TEST_DESKTOPS ${CMAKE_BINARY_DIR}/desktops)
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/e2e/desktop.py pool-run ${VORLENT_TEST_DESKTOPS})

# Resources: the icons come from the pixel rows in res/icons.txt; the version
# header and the manifest carry the project version.
set(VORLENT_RES_DIR ${CMAKE_BINARY_DIR}/res)
set(VORLENT_ICONS ${VORLENT_RES_DIR}/connected.ico ${VORLENT_RES_DIR}/disconnected.ico)
add_custom_command(
  OUTPUT ${VORLENT_ICONS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_icons.py
          ${CMAKE_SOURCE_DIR}/res/icons.txt ${VORLENT_RES_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icons.py ${CMAKE_SOURCE_DIR}/res/icons.txt
  COMMENT "Making the tray icons from res/icons.txt"
  VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/res/version.h.in ${VORLENT_RES_DIR}/vorlent_version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/vorlent.manifest.in ${VORLENT_RES_DIR}/vorlent.manifest.xml
  @ONLY)
# The manifest goes into vorlent.exe without its comments and indentation.
add_custom_command(
  OUTPUT ${VORLENT_RES_DIR}/vorlent.manifest
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/compact_manifest.py
          ${VORLENT_RES_DIR}/vorlent.manifest.xml ${VORLENT_RES_DIR}/vorlent.manifest
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/compact_manifest.py ${VORLENT_RES_DIR}/vorlent.manifest.xml
  COMMENT "Compacting the application manifest"
  VERBATIM)
# The resource compiler's dependency scan sees only #include, not the files
# that ICON and RT_MANIFEST name.
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/vorlent.rc PROPERTIES
  OBJECT_DEPENDS "${VORLENT_ICONS};${VORLENT_RES_DIR}/vorlent.manifest")

add_executable(vorlent WIN32 ${VORLENT_TEXT_SOURCES} ${VORLENT_APP_SOURCES}
  ${CMAKE_SOURCE_DIR}/win32/stack_protector.cpp ${CMAKE_SOURCE_DIR}/res/vorlent.rc ${VORLENT_ICONS}
  ${VORLENT_RES_DIR}/vorlent.manifest)
target_include_directories(vorlent PRIVATE
  ${CMAKE_SOURCE_DIR}/text ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/res ${VORLENT_RES_DIR}
  ${VORLENT_PLATFORM_DIR})
# The current NOTIFYICONDATAW layout needs Windows 7 and shell 6 headers.
target_compile_definitions(vorlent PRIVATE _WIN32_WINNT=0x0601 _WIN32_IE=0x0800)
# No exceptions or RTTI; the compiler's runtime linked in, so that only
# system DLLs are imported; optimised for size whatever the build type
# (except Debug), unused code dropped, no symbols.
target_compile_options(vorlent PRIVATE
  "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-ffunction-sections;-fdata-sections;-fno-ident>"
  # Source paths (in assertion reports) relative, so that every build tree
  # gives the same bytes.
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
  "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-Os>"
  # Functions with arrays or addresses of locals check their frame on return
  # (the guard comes from win32/stack_protector.cpp).
  "$<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>")
# Except the test of a block of units, which GCC vectorizes only from -O2.
set_source_files_properties(${CMAKE_SOURCE_DIR}/text/quiet_units.cpp TARGET_DIRECTORY vorlent
  PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O2>")
# The C runtime's own printf family instead of MinGW's C99 one, which would
# more than double the size for one assertion report.
target_compile_definitions(vorlent PRIVATE __USE_MINGW_ANSI_STDIO=0)
target_link_options(vorlent PRIVATE -static -static-libgcc -static-libstdc++
  -Wl,--gc-sections -Wl,--no-insert-timestamp "$<$<NOT:$<CONFIG:Debug>>:-s>"
  # Windows 7 is the oldest system the headers and the manifest target.
  -Wl,--major-os-version,6,--minor-os-version,1
  -Wl,--major-subsystem-version,6,--minor-subsystem-version,1
  # Hardening the loader applies: relocatable at a random base (also above
  # 4 GiB), no code run from data, and no compatibility shims under Remote
  # Desktop. The linker's defaults, named so that none is lost.
  -Wl,--dynamicbase,--high-entropy-va,--nxcompat,--tsaware
  # The map names where __stack_chk_fail came from, for build.hardening.
  -Wl,-Map=${CMAKE_BINARY_DIR}/vorlent.map)

include(${CMAKE_SOURCE_DIR}/cmake/package.cmake)

enable_testing()
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_BINARY_DIR}/tests/platform)
add_subdirectory(e2e)
add_subdirectory(bench)
