# The form in which Windows users take the program: a zip holding vorlent.exe,
# README.txt (written for them, from docs/windows-readme.txt), CHANGES.txt (from
# CHANGELOG.md) and LICENSE.txt,
# with NAME.zip.sha256 beside it. `cmake --build <dir> --target windows_package`
# builds vorlent.exe and nothing else it does not hold.
set(VORLENT_PACKAGE_NAME vorlent-${PROJECT_VERSION}-win64)
set(VORLENT_PACKAGE ${CMAKE_BINARY_DIR}/${VORLENT_PACKAGE_NAME}.zip)
configure_file(${CMAKE_SOURCE_DIR}/docs/windows-readme.txt ${VORLENT_RES_DIR}/README.txt @ONLY)
add_custom_command(
  OUTPUT ${VORLENT_PACKAGE} ${VORLENT_PACKAGE}.sha256
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_package.py ${CMAKE_BINARY_DIR}
          ${VORLENT_PACKAGE_NAME} $<TARGET_FILE:vorlent> ${VORLENT_RES_DIR}/README.txt
          ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/LICENSE
  DEPENDS vorlent ${CMAKE_SOURCE_DIR}/tools/make_package.py ${VORLENT_RES_DIR}/README.txt
          ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Making ${VORLENT_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(windows_package DEPENDS ${VORLENT_PACKAGE} ${VORLENT_PACKAGE}.sha256)
