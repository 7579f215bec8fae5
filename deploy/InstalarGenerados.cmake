# Runs at install time, last (the variables come from deploy/CMakeLists.txt
# and ComprobarInstalacion.cmake): the systemd unit with ExecStart on the
# installed ShopSyncSvc, as `ShopSyncSvc --install` writes it; the desktop
# entry on the installed ShopSyncGui; the files the programs read from their
# own folder. A file whose content is already in place is not touched, so a
# second install changes nothing.

set(bin "${SHOPBRIDGE_RUTA_PROGRAMAS}")

# Writes `contenido` to `ruta` (under DESTDIR) with mode 0644 unless it holds
# it already (then it is not touched at all).
function(shopbridge_escribir ruta contenido)
  set(destino "$ENV{DESTDIR}${ruta}")
  list(APPEND CMAKE_ABSOLUTE_DESTINATION_FILES "${ruta}")
  set(CMAKE_ABSOLUTE_DESTINATION_FILES "${CMAKE_ABSOLUTE_DESTINATION_FILES}" PARENT_SCOPE)
  set(actual "")
  if(EXISTS "${destino}")
    file(READ "${destino}" actual)
  endif()
  if(EXISTS "${destino}" AND actual STREQUAL contenido)
    message(STATUS "Up-to-date: ${destino}")
  else()
    message(STATUS "Installing: ${destino}")
    get_filename_component(carpeta "${destino}" DIRECTORY)
    file(MAKE_DIRECTORY "${carpeta}")
    # Written beside and renamed over: a reader never sees half a file.
    file(WRITE "${destino}.tmp" "${contenido}")
    file(CHMOD "${destino}.tmp" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(RENAME "${destino}.tmp" "${destino}")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destino}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The unit: the lines of the repository's unit, ExecStart replaced, as
# TUnidadSystemd::Texto does.
file(READ "${SHOPBRIDGE_UNIT_SOURCE}" unidad)
string(REGEX REPLACE "\nExecStart=[^\n]*" "\nExecStart=${bin}/ShopSyncSvc" unidad "${unidad}")
shopbridge_escribir("${SHOPBRIDGE_SYSTEMD_UNIT_DIR}/shopbridge.service" "${unidad}")

if(SHOPBRIDGE_CON_ESCRITORIO)
  file(READ "${SHOPBRIDGE_DESKTOP_ENTRY_SOURCE}" entrada)
  string(REPLACE "@SHOPBRIDGE_GUI@" "${bin}/ShopSyncGui" entrada "${entrada}")
  set(aplicaciones "${CMAKE_INSTALL_PREFIX}/${SHOPBRIDGE_DATADIR}/applications")
  if(IS_ABSOLUTE "${SHOPBRIDGE_DATADIR}")
    set(aplicaciones "${SHOPBRIDGE_DATADIR}/applications")
  endif()
  shopbridge_escribir("${aplicaciones}/ShopSyncGui.desktop" "${entrada}")
endif()

# The files the programs read from their own folder: the ERP's executable
# (its version names the data folder), the update server's settings and the
# key that installers' signatures are checked against.
set(ficheros "${SHOPBRIDGE_FICHEROS_PROGRAMAS}")
if(NOT ficheros STREQUAL "")
  set(encontrados "")
  foreach(nombre Quilto_ERP.exe zema.ini actualizaciones.pem)
    if(EXISTS "${ficheros}/${nombre}")
      list(APPEND encontrados "${ficheros}/${nombre}")
    endif()
  endforeach()
  if(encontrados)
    file(INSTALL DESTINATION "${bin}" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         FILES ${encontrados})
  else()
    message(WARNING "${ficheros} no tiene Quilto_ERP.exe, zema.ini ni actualizaciones.pem")
  endif()
endif()
