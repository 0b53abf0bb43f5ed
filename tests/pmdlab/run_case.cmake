# One row of cli_cases.txt: prepares a fresh folder, runs pmdlab (through
# the emulator in the cross build) and checks the exit status, the first
# line of stderr and, when given, a text stdout must hold. With --json among
# the arguments stdout must be one JSON document.
#   -DPMDLAB=exe [-DEMULATOR=wine] -DDIR=folder -DSETUP=a,b -DARGS=x|y
#   -DCODE=n -DFIRST=text [-DHOLDS=text] -DSCRIPTS=folder [-DSETPRIV=exe] [-DUNSHARE=exe]
# @D@ in ARGS, FIRST, HOLDS and scripts stands for the folder. Setups:
#   sample      DIR/s.pmd, the bundled sample (and its texture)
#   lwo         DIR/s.lwo, the sample as an object file
#   x           DIR/m.x, a small DirectX text file
#   dir         DIR/dir.pmd, an empty folder with a PMD name
#   link        DIR/s.lwo, a second name (hard link) of DIR/s.pmd
#   readonly    DIR/ro.pmd, DIR/ro.png and DIR/panels/PMD_Bn_Param.svg, copies of the
#               sample without write permission
#   unreadable  DIR/locked.pmd, a copy without read permission; pmdlab runs
#               as an unprivileged user (skipped where it cannot)
#   full        DIR/full, a small file system filled up (skipped where none
#               can be mounted)
#   cut         DIR/cut.pmd, the sample's first 300 bytes (it ends in the vertices)
#   bare        DIR/s.pmd, the sample without its texture file beside it
#   script=NAME DIR/script.txt from SCRIPTS/NAME.txt
#   native      nothing; the case needs the build machine's own files (/dev/zero)
# A case that cannot run here prints "SKIP: why" and ends; ctest counts it
# as skipped.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" setups "${SETUP}")
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

function(lab)
  execute_process(COMMAND ${EMULATOR} ${PMDLAB} ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "setup: pmdlab ${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()

set(prefix "")
foreach(setup IN LISTS setups)
  if(setup MATCHES "^(sample|readonly|unreadable|link|cut|bare)$")
    if(NOT EXISTS "${DIR}/s.pmd")
      lab(sample "${DIR}/s.pmd")
    endif()
  endif()
  if(setup STREQUAL "lwo")
    lab(convert "${DIR}/s.pmd" "${DIR}/s.lwo")
  elseif(setup STREQUAL "x")
    file(WRITE "${DIR}/m.x" "xof 0302txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n")
  elseif(setup STREQUAL "dir")
    file(MAKE_DIRECTORY "${DIR}/dir.pmd")
  elseif(setup STREQUAL "link")
    file(CREATE_LINK "${DIR}/s.pmd" "${DIR}/s.lwo")
  elseif(setup STREQUAL "readonly")
    file(COPY_FILE "${DIR}/s.pmd" "${DIR}/ro.pmd")
    file(COPY_FILE "${DIR}/s.pmd" "${DIR}/ro.png")
    file(MAKE_DIRECTORY "${DIR}/panels")
    file(COPY_FILE "${DIR}/s.pmd" "${DIR}/panels/PMD_Bn_Param.svg")
    file(CHMOD "${DIR}/ro.pmd" "${DIR}/ro.png" "${DIR}/panels/PMD_Bn_Param.svg"
         PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  elseif(setup STREQUAL "unreadable")
    if(CMAKE_HOST_WIN32 OR EMULATOR OR NOT SETPRIV)
      message("SKIP: no unprivileged user to run pmdlab as here")
      return()
    endif()
    file(COPY_FILE "${DIR}/s.pmd" "${DIR}/locked.pmd")
    file(CHMOD "${DIR}/locked.pmd" PERMISSIONS OWNER_WRITE)
    # Root reads every file: run as nobody, who may read the rest.
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
      set(prefix ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
    endif()
  elseif(setup STREQUAL "full")
    # wine's server lives outside the mount namespace and would not see it.
    if(EMULATOR OR NOT UNSHARE)
      message("SKIP: no small file system can be mounted here")
      return()
    endif()
    file(MAKE_DIRECTORY "${DIR}/full")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(user "")
    if(NOT uid STREQUAL "0")
      set(user --user --map-root-user)
    endif()
    # A 64 KiB tmpfs filled to the last byte, then pmdlab.
    set(fill "mount -t tmpfs -o size=64k tmpfs \"$1\" && (dd if=/dev/zero of=\"$1/filler\" bs=1024 2>/dev/null || true) && shift && exec \"$@\"")
    execute_process(COMMAND ${UNSHARE} ${user} --mount sh -c "mount -t tmpfs -o size=4k tmpfs \"$0\"" "${DIR}/full"
                    RESULT_VARIABLE can_mount OUTPUT_QUIET ERROR_QUIET)
    if(NOT can_mount EQUAL 0)
      message("SKIP: mounting a tmpfs failed here")
      return()
    endif()
    set(prefix ${UNSHARE} ${user} --mount sh -c "${fill}" sh "${DIR}/full")
  elseif(setup MATCHES "^script=(.+)$")
    file(READ "${SCRIPTS}/${CMAKE_MATCH_1}.txt" text)
    string(REPLACE "@D@" "${DIR}" text "${text}")
    file(WRITE "${DIR}/script.txt" "${text}")
  elseif(setup STREQUAL "bare")
    file(REMOVE "${DIR}/sample_face.bmp")
  elseif(setup STREQUAL "cut")
    execute_process(COMMAND head -c 300 "${DIR}/s.pmd" OUTPUT_FILE "${DIR}/cut.pmd")
  elseif(setup STREQUAL "nulscript")
    # CMake strings hold no NUL: printf writes it.
    execute_process(COMMAND printf "load %s/s.pmd\\000x\\n" "${DIR}" OUTPUT_FILE "${DIR}/script.txt")
  elseif(setup STREQUAL "native")
    if(EMULATOR)
      message("SKIP: the Windows build has no such file")
      return()
    endif()
  elseif(NOT setup STREQUAL "sample" AND NOT setup STREQUAL "none")
    message(FATAL_ERROR "unknown setup ${setup}")
  endif()
endforeach()

string(REPLACE "@D@" "${DIR}" args "${ARGS}")
string(REPLACE "|" ";" args "${args}")
string(REPLACE "@D@" "${DIR}" first "${FIRST}")
execute_process(COMMAND ${prefix} ${EMULATOR} ${PMDLAB} ${args}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" err "${err}")
string(FIND "${err}" "\n" end)
string(SUBSTRING "${err}" 0 ${end} line)
if(NOT code STREQUAL "${CODE}" OR NOT line STREQUAL "${first}")
  message(FATAL_ERROR "pmdlab ${args}\n  exit ${code}, expected ${CODE}\n  stderr starts: ${line}\n  expected:      ${first}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT HOLDS STREQUAL "")
  string(REPLACE "@D@" "${DIR}" holds "${HOLDS}")
  string(FIND "${out}" "${holds}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "pmdlab ${args}\n  stdout lacks: ${holds}\nstdout:\n${out}")
  endif()
endif()
if("--json" IN_LIST args)
  string(JSON kind ERROR_VARIABLE bad TYPE "${out}")
  if(bad)
    message(FATAL_ERROR "pmdlab ${args}\n  stdout is no JSON document: ${bad}\nstdout:\n${out}")
  endif()
endif()
