# The Windows product: a GUI-subsystem vorlent.exe with WinMain as its entry.
add_executable(vorlent WIN32 ${VORLENT_TEXT_SOURCES} ${VORLENT_APP_SOURCES})
target_include_directories(vorlent PRIVATE
  ${CMAKE_SOURCE_DIR}/text ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/res ${VORLENT_PLATFORM_DIR})
# The current NOTIFYICONDATAW layout needs Windows 7 and shell 6 headers.
target_compile_definitions(vorlent PRIVATE _WIN32_WINNT=0x0601 _WIN32_IE=0x0800)
if(NOT MSVC)
  target_compile_options(vorlent PRIVATE -fno-exceptions -fno-rtti)
  target_link_options(vorlent PRIVATE -static -s)
endif()
