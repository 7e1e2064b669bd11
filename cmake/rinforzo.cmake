# Hardening of the program, as a distribution's full hardening gives it:
# position-independent executable, stack protector, fortified C library
# calls, full RELRO with immediate binding, stack clash protection and
# control-flow protection. On GCC and clang for ELF platforms only (MinGW
# builds a PE executable), and never with a sanitizer, which instruments
# the same calls and stack frames its own way.
#
# A flag the build's own flags already speak of (CXXFLAGS, LDFLAGS from a
# distribution's build) is left to them: their choice, and the value they
# give, wins.
#
# Sets MOTORE_RINFORZATO: true when the program comes out hardened, which
# the package tests use to tell whether this build's packages can be held
# to the distribution's checks.
option(MOTORE_HARDENING "Harden the program (PIE, stack protector, fortified calls, full RELRO, stack clash and control-flow protection) on ELF platforms" ON)

set(MOTORE_RINFORZATO FALSE)
if(NOT MOTORE_HARDENING OR MOTORE_SANITIZE OR MOTORE_TSAN OR MOTORE_FUZZ
    OR NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
    OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

# The flags as the compiler and linker see them in this build type.
string(TOUPPER "${CMAKE_BUILD_TYPE}" motore_tipo)
set(motore_flag_cxx "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${motore_tipo}}")
set(motore_flag_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${motore_tipo}}")

foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  # -fstack-protector-strong -> stack-protector, -fcf-protection -> cf-protection
  string(REGEX REPLACE "^-f(.*protector|.*protection).*$" "\\1" famiglia "${flag}")
  if(motore_flag_cxx MATCHES "${famiglia}")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "MOTORE_HA${flag}" esito)
  # -fcf-protection exists on x86 only, and stack clash protection is new in
  # GCC 8 and clang 11.
  check_cxx_compiler_flag(${flag} ${esito})
  if(${esito})
    add_compile_options(${flag})
  endif()
endforeach()

# The fortified calls need the optimizer, which an unoptimized build lacks
# (glibc then warns); a toolchain may define the macro on its own, hence -U.
# Level 3 also checks sizes known only at run time: at level 2 clang 14
# fortifies none of the program's calls.
if(NOT motore_flag_cxx MATCHES "_FORTIFY_SOURCE")
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()

if(NOT motore_flag_link MATCHES "relro")
  add_link_options(LINKER:-z,relro)
endif()
if(NOT motore_flag_link MATCHES "z,now|-znow|BIND_NOW")
  add_link_options(LINKER:-z,now)
endif()

# Control-flow protection is told by the program's IBT and SHSTK marks,
# which the linker sets only when every object carries them. The C library's
# start files of some distributions (Debian 12 among them) carry none,
# though -fcf-protection marks the program's own code, so the marks are set
# for the program as a whole: the start files' code only calls and returns,
# which the shadow stack allows, and Linux tracks no indirect branches in
# user space.
if(motore_flag_cxx MATCHES "cf-protection(=full|=branch|=return)?( |$)" OR MOTORE_HA_fcf_protection)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,ibt,-z,shstk" MOTORE_HA_z_ibt_shstk)
  if(MOTORE_HA_z_ibt_shstk)
    add_link_options(LINKER:-z,ibt,-z,shstk)
  endif()
endif()

# Hardened as a whole when the fortified calls are in: from this build
# type, or from the build's own flags.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" OR motore_flag_cxx MATCHES "_FORTIFY_SOURCE=[1-9]")
  set(MOTORE_RINFORZATO TRUE)
endif()
