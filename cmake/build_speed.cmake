# What keeps a fresh build quick on a small machine: the compiler cache and
# precompiled headers. Neither changes what is built or how it behaves.

# The compiler cache, when installed. Paths inside the checkout are made
# relative and the working folder is left out of the keys, so a clone in
# another folder (CI's fresh clone on the same machine) reuses the objects the
# working tree built. The sloppiness lets precompiled headers be cached too;
# the inode cache keeps the large precompiled headers from being hashed again
# for every object, and the depend mode takes the headers a miss used from the
# compiler's own dependency list instead of running the preprocessor first.
find_program(PERCHLIGHT_CCACHE ccache)
if(PERCHLIGHT_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1 CCACHE_DEPEND=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${PERCHLIGHT_CCACHE})
endif()

# The heavy, stable headers, compiled once per library instead of in every
# translation unit: Qt's, for the libraries that link Qt. Measured one file at
# a time, a widget file compiles in about half the time with Qt's widget
# headers precompiled, while adding the standard library and nlohmann/json to
# the set made every file slower, those that use neither most: a precompiled
# header is loaded whole, so it pays only where nearly every file needs what
# it holds. The test executables have none: they are compiled a few files to a
# unit instead (tests/CMakeLists.txt), and loading a header set that large
# cost each test file more than it saved.
# A precompiled Qt header brings Qt's keyword macros (`slots`, `signals`,
# `emit`) into every file of the target, so those words name nothing else.
set(PERCHLIGHT_PCH_QT_CORE <QObject> <QString> <QTimer> <QPointer> <QCoreApplication>)
set(PERCHLIGHT_PCH_QT_WIDGETS
    <QWidget> <QPainter> <QPainterPath> <QLabel> <QMenu> <QVBoxLayout> <QHBoxLayout>
    <QApplication> <QLineEdit> <QPushButton>)

# Whether `target` links `library`, directly or through the project's own libraries.
function(perchlight_links target library out)
  set(found OFF)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dependency IN LISTS direct interface)
    if(dependency STREQUAL library)
      set(found ON)
      break()
    endif()
    if(dependency MATCHES "^perchlight_" AND TARGET ${dependency})
      perchlight_links(${dependency} ${library} nested)
      if(nested)
        set(found ON)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(perchlight_precompile_headers target)
  if(NOT TARGET ${target})
    return()
  endif()
  perchlight_links(${target} Qt6::Core qt_core)
  perchlight_links(${target} Qt6::Widgets qt_widgets)
  if(NOT qt_core AND NOT qt_widgets)
    return()
  endif()
  set(headers ${PERCHLIGHT_PCH_QT_CORE})
  if(qt_widgets)
    list(APPEND headers ${PERCHLIGHT_PCH_QT_WIDGETS})
  endif()
  # Every object that sees a Qt header references Qt's version tag; with
  # the headers precompiled that is every object of the target. The
  # libraries the status-line entry takes plain objects from say so, and
  # leave the tag out, or the entry would load Qt for it.
  get_target_property(plain_objects ${target} PERCHLIGHT_ENTRY_OBJECTS)
  if(plain_objects)
    target_compile_definitions(${target} PRIVATE QT_NO_VERSION_TAGGING)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
