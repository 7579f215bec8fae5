# Runs at install time, last (the variables come from deploy/CMakeLists.txt
# and ComprobarInstalacion.cmake): the systemd unit with ExecStart on the
# installed ShopSyncSvc, as `ShopSyncSvc --install` writes it; the desktop
# entry on the installed ShopSyncGui; the files the programs read from their
# own folder; the programs' database engine set-up. A file whose content is already in place is not touched, so a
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

# The engine set-up both programs use (TMotorInstalado): a Firebird root of
# their own beside the programs, <bin>/../lib/shopbridge/firebird, with the
# machine's firebird.conf plus ServerMode = Classic, so that the service and
# the desktop program open one local database file at the same time (the
# engine's default mode lets one process only open it). The rest are links
# to the machine's root, but the character sets, which are copied: the
# engine loads none through a link.
if(NOT SHOPBRIDGE_FIREBIRD_ROOT STREQUAL "" AND EXISTS "${SHOPBRIDGE_FIREBIRD_ROOT}/firebird.conf")
  get_filename_component(motor "${bin}/../lib/shopbridge/firebird" ABSOLUTE)
  file(READ "${SHOPBRIDGE_FIREBIRD_ROOT}/firebird.conf" conf)
  string(APPEND conf "\n# ShopBridge: one database file shared by the service and the desktop program.\n"
                     "ServerMode = Classic\n")
  shopbridge_escribir("${motor}/firebird.conf" "${conf}")
  file(GLOB entradas RELATIVE "${SHOPBRIDGE_FIREBIRD_ROOT}" "${SHOPBRIDGE_FIREBIRD_ROOT}/*")
  list(SORT entradas)
  foreach(nombre ${entradas})
    set(origen "${SHOPBRIDGE_FIREBIRD_ROOT}/${nombre}")
    if(nombre STREQUAL "firebird.conf")
      continue()
    elseif(nombre STREQUAL "intl")
      file(GLOB ficheros_intl RELATIVE "${origen}" "${origen}/*")
      foreach(f ${ficheros_intl})
        get_filename_component(real "${origen}/${f}" REALPATH)
        file(INSTALL DESTINATION "${motor}/intl" TYPE FILE RENAME "${f}"
             PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
             FILES "${real}")
      endforeach()
    else()
      set(enlace "$ENV{DESTDIR}${motor}/${nombre}")
      set(actual "")
      if(IS_SYMLINK "${enlace}")
        file(READ_SYMLINK "${enlace}" actual)
      endif()
      if(actual STREQUAL origen)
        message(STATUS "Up-to-date: ${enlace}")
      else()
        message(STATUS "Installing: ${enlace}")
        file(MAKE_DIRECTORY "$ENV{DESTDIR}${motor}")
        file(REMOVE_RECURSE "${enlace}")
        file(CREATE_LINK "${origen}" "${enlace}" SYMBOLIC)
      endif()
    endif()
  endforeach()
else()
  message(WARNING "No se encuentra Firebird 3 (SHOPBRIDGE_FIREBIRD_ROOT): los dos programas no podrán abrir a la vez un mismo fichero de base de datos local")
endif()
