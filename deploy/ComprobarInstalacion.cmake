# Runs at install time, before anything is installed: the programs' folder
# as the unit's ExecStart and the entry's Exec will carry it, and the folder
# of the files the programs read from their own folder. What cannot be
# installed stops the installation before its first file.

set(bin "${CMAKE_INSTALL_PREFIX}/${SHOPBRIDGE_BINDIR}")
if(IS_ABSOLUTE "${SHOPBRIDGE_BINDIR}")
  set(bin "${SHOPBRIDGE_BINDIR}")
endif()
# The unit's ExecStart and the entry's Exec carry the path as it stands.
if(NOT bin MATCHES "^/" OR bin MATCHES "[ \t\n\"'\\\\%$]")
  message(FATAL_ERROR "La ruta de los programas no puede figurar en la unidad de systemd: ${bin}")
endif()

set(SHOPBRIDGE_RUTA_PROGRAMAS "${bin}")

set(SHOPBRIDGE_FICHEROS_PROGRAMAS "$ENV{SHOPBRIDGE_PROGRAM_FILES}")
if(SHOPBRIDGE_FICHEROS_PROGRAMAS STREQUAL "")
  set(SHOPBRIDGE_FICHEROS_PROGRAMAS "${SHOPBRIDGE_PROGRAM_FILES_CONFIGURADO}")
endif()
if(NOT SHOPBRIDGE_FICHEROS_PROGRAMAS STREQUAL "" AND NOT IS_DIRECTORY "${SHOPBRIDGE_FICHEROS_PROGRAMAS}")
  message(FATAL_ERROR "No existe la carpeta de ficheros de los programas: ${SHOPBRIDGE_FICHEROS_PROGRAMAS}")
endif()
