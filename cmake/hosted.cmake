# The hosted build: the program's sources against the stand-in platform, with
# the tests and benchmarks.
option(VORLENT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VORLENT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

file(GLOB HOSTED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hosted/*.cpp)
add_library(hosted_win32 STATIC ${HOSTED_SOURCES})
target_include_directories(hosted_win32 PUBLIC ${CMAKE_SOURCE_DIR}/hosted)

add_library(vorlent_text STATIC ${VORLENT_TEXT_SOURCES})
target_include_directories(vorlent_text PUBLIC ${CMAKE_SOURCE_DIR}/text ${VORLENT_PLATFORM_DIR})
target_link_libraries(vorlent_text PUBLIC hosted_win32)

add_library(vorlent_app STATIC ${VORLENT_APP_SOURCES})
target_include_directories(vorlent_app PUBLIC ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/res)
target_link_libraries(vorlent_app PUBLIC vorlent_text)

enable_testing()
add_subdirectory(tests)
add_subdirectory(bench)
