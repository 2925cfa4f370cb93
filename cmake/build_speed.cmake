# What keeps a fresh build quick on a small machine: the compiler cache, a
# fast linker and sources compiled a few to a unit. None changes what is
# built or how it behaves.

# The compiler cache, when installed. Paths inside the checkout are made
# relative and the working folder is left out of the keys, so a clone in
# another folder (CI's fresh clone on the same machine) reuses the objects the
# working tree built. The inode cache keeps headers from being hashed again
# for every object, and the depend mode takes the headers a miss used from the
# compiler's own dependency list instead of running the preprocessor first.
find_program(PERCHLIGHT_CCACHE ccache)
if(PERCHLIGHT_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1 CCACHE_DEPEND=1
      "CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime"
      ${PERCHLIGHT_CCACHE})
endif()

# LLVM's linker, when installed: it links a test executable with its Qt and
# libraries' debug information in a fraction of the time GNU ld takes, and
# every test executable and the app's library are linked in every fresh
# build. The programs it links are the same.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PERCHLIGHT_HAS_LLD)
if(PERCHLIGHT_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A unit of sixteen test files takes up to 1.7 GB to compile: on a machine
# with little memory for its cores, fewer compile at once rather than swap.
cmake_host_system_information(RESULT perchlight_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR perchlight_compile_slots "${perchlight_memory_mb} / 2048")
if(perchlight_compile_slots LESS 1)
  set(perchlight_compile_slots 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS perchlight_compile=${perchlight_compile_slots})
set(CMAKE_JOB_POOL_COMPILE perchlight_compile)

# The meta-object compiler of a library reads only that library's own
# headers, so it need not wait until every library it links is built, which
# is what CMake makes it do by default; without the wait the libraries compile
# side by side instead of one after another.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Source files compiled a few to a unit: most of a file's time goes to
# generating code for the same Qt, JSON, GoogleTest and standard templates
# every other file of its target also uses, and a unit does that once: two
# units of eight test files take a quarter more than one of sixteen, eight
# files alone about three times as long. (Precompiled headers were tried
# too: with units they made each unit slower, a third more for a widget
# library's, and cost a quarter minute each to build.)
# A unit names its files by their path from the checkout, so a clone in
# another folder reuses the compiler cache's objects. CMake's own unity build
# (UNITY_BUILD) would do the rest of this file's work, but up to CMake 3.x it
# includes each file by its absolute path, so every clone compiles afresh;
# CMake 4.0 adds UNITY_BUILD_RELOCATABLE, which writes relative paths. Once
# the oldest CMake the build supports is 4.0 (Debian's is 3.25 today), set
# UNITY_BUILD, UNITY_BUILD_BATCH_SIZE 16 and UNITY_BUILD_RELOCATABLE instead,
# keep perchlight_compiles_alone's reasons as SKIP_UNITY_BUILD_INCLUSION, and
# drop these functions. Writes the units for `sources` (C++
# files, in order) to units/<name>_<n>.cpp of the build folder and returns
# them in `out`.
set(PERCHLIGHT_UNIT_SIZE 16)
function(perchlight_write_units name sources out)
  set(units)
  set(lines "")
  set(count 0)
  set(index 0)
  list(LENGTH sources left)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND lines "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(count EQUAL PERCHLIGHT_UNIT_SIZE OR left EQUAL 0)
      set(unit ${CMAKE_BINARY_DIR}/units/${name}_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Several source files compiled as one unit.\n${lines}" @ONLY)
      list(APPEND units ${unit})
      set(lines "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Whether a source file must be compiled alone: the meta-object compiler
# reads each file it is given, a file with compile settings of its own
# cannot share them with a unit, Xlib's headers define macros (None, Status,
# Bool …) that would break every file after them in a unit, and GLib's must
# come before any of Qt's (GLib names a struct member `signals`).
function(perchlight_compiles_alone target source out)
  file(READ ${source} text)
  set(definitions OFF)
  set(options OFF)
  if(TARGET ${target})
    get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
  endif()
  if(text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include <(X11/|glib|libecal)" OR definitions OR options)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# A target's C++ files, compiled in units: the libraries, the test
# executables and the now-playing adapter. The status-line entry links a few
# plain objects from three libraries (PERCHLIGHT_ENTRY_SOURCES names them):
# those go to units of their own, so that the entry never takes in an object
# that also holds Qt code. Call it once the target's files have all their
# properties.
# PERCHLIGHT_UNITS=OFF compiles every file on its own, each with its own
# compile command: the dev preset's setting, for editors and clangd, for a
# quick rebuild of the one file being edited, and for scripts/test's check
# that every file includes what it uses.
option(PERCHLIGHT_UNITS "Compile sources a few to a unit" ON)
function(perchlight_compile_in_units target)
  if(NOT PERCHLIGHT_UNITS OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(entry_names ${target} PERCHLIGHT_ENTRY_SOURCES)
  set(entry)
  set(rest)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    perchlight_compiles_alone(${target} ${source} alone)
    get_filename_component(file_name ${source} NAME)
    if(alone)
      continue()
    elseif(entry_names AND file_name IN_LIST entry_names)
      list(APPEND entry ${source})
    else()
      list(APPEND rest ${source})
    endif()
  endforeach()
  perchlight_write_units(${target}_entry "${entry}" entry_units)
  perchlight_write_units(${target} "${rest}" units)
  if(NOT entry_units AND NOT units)
    return()
  endif()
  # The files themselves stay in the target for editors, compiled through
  # their unit; the units come first, as the files did.
  set_source_files_properties(${entry} ${rest} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  set_property(TARGET ${target} PROPERTY SOURCES ${entry_units} ${units} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # GCC warns of a member whose type is file-local (a test built on a fixture
  # from an anonymous namespace, say) only when the two come from an included
  # file, as every file of a unit is; compiled alone the same code draws no
  # warning, so the warning says nothing here.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
