# The form in which Windows users take the program: a zip holding vorlent.exe,
# the README and the LICENSE (`cmake --build <dir> --target package`).
install(TARGETS vorlent RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vorlent)
set(CPACK_PACKAGE_VENDOR "The vorlent developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Repairs broken URLs on the clipboard")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VORLENT_PACKAGE_NAME vorlent-${PROJECT_VERSION}-win64)
else()
  set(VORLENT_PACKAGE_NAME vorlent-${PROJECT_VERSION}-win32)
endif()
set(CPACK_PACKAGE_FILE_NAME ${VORLENT_PACKAGE_NAME})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES OFF) # the link already strips vorlent.exe
include(CPack)
