# Checks the includes of one library's sources against the libraries it links (cmake -P).
#   ZIEL      the library's name
#   QUELLEN   its sources, separated by "|"
#   ERLAUBT   the folders under src/ whose headers it may include, separated by "|"
#   VERBOTEN  headers it may not include although their folder is allowed ("bzlib/x.h"), by "|"
#   ORDNER    every folder under src/ that holds a library, separated by "|"
#   STEMPEL   the file written when every include passes
# An include "folder/file.h" of a folder it does not link fails with the file, line and the
# library to link or the include to drop; includes without a folder (same folder) and system
# headers are not looked at.
cmake_minimum_required(VERSION 3.16)
string(REPLACE "|" ";" _quellen "${QUELLEN}")
string(REPLACE "|" ";" _erlaubt "${ERLAUBT}")
string(REPLACE "|" ";" _verboten "${VERBOTEN}")
string(REPLACE "|" ";" _ordner "${ORDNER}")
set(_fehler "")
foreach(_datei IN LISTS _quellen)
    file(STRINGS "${_datei}" _zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_zeile IN LISTS _zeilen)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _kopf "${_zeile}")
        if(NOT _kopf MATCHES "^([A-Za-z0-9_]+)/")
            continue()
        endif()
        set(_von "${CMAKE_MATCH_1}")
        if(NOT _von IN_LIST _ordner)
            continue()
        endif()
        if(NOT _von IN_LIST _erlaubt)
            string(APPEND _fehler "  ${_datei}: #include \"${_kopf}\": ${ZIEL} does not link zyr_${_von}\n")
        elseif(_kopf IN_LIST _verboten)
            string(APPEND _fehler "  ${_datei}: #include \"${_kopf}\": a header of the UI part, which ${ZIEL} does not link\n")
        endif()
    endforeach()
endforeach()
if(_fehler)
    message(FATAL_ERROR "Includes against the layers of ${ZIEL}:\n${_fehler}")
endif()
file(WRITE "${STEMPEL}" "")
