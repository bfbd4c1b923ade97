# Precompiled Qt headers. Parsing Qt's headers is most of the work of
# compiling one of our sources, and every source parses the same ones: they
# are compiled once, into one header for the program's code and one (with
# QtTest) for the test programs, and every target reuses one of the two.
#
# GCC only (clang's fuzz build has none). A target whose flags do not match
# the shared header's (e.g. other Qt modules' definitions tested by the
# headers) gets GCC's "not used" warning and parses the headers as before;
# nothing else changes. -DVELA_PCH=OFF turns it off.
#
# ccache keeps these compilations too when its sloppiness allows it: the
# compiler launcher (top-level CMakeLists.txt) sets it.

option(VELA_PCH "Precompile the Qt headers (GCC)" ON)

# Qt headers most of our sources include.
set(VELA_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QList> <QtCore/QVector> <QtCore/QHash> <QtCore/QMap> <QtCore/QSet>
  <QtCore/QVariant> <QtCore/QDebug> <QtCore/QPointer> <QtCore/QTimer>
  <QtCore/QBasicTimer> <QtCore/QElapsedTimer> <QtCore/QDateTime> <QtCore/QUrl>
  <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QDir> <QtCore/QSettings>
  <QtCore/QTextStream> <QtCore/QProcess> <QtCore/QRegularExpression>
  <QtCore/QCoreApplication> <QtCore/QStringListModel> <QtCore/QModelIndex>
  <QtGui/QImage> <QtGui/QPixmap> <QtGui/QPainter> <QtGui/QFont>
  <QtGui/QFontMetrics> <QtGui/QKeyEvent> <QtGui/QMouseEvent>
  <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QLabel>
  <QtWidgets/QPushButton> <QtWidgets/QDialog> <QtWidgets/QFrame>
  <QtWidgets/QListView> <QtWidgets/QScrollBar> <QtWidgets/QLineEdit>
  <QtWidgets/QVBoxLayout>)

# Libraries whose users see Qt's widget and network headers (every library
# of the program links the device layer, which links both).
set(VELA_PCH_USERS Qt5::Widgets vela_fuzz_support vela_imagemusic)

function(vela_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vela_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every target of ours that compiles Qt code one of the two shared
# headers: the test header to those linking QtTest directly.
function(vela_use_pch)
  if(NOT VELA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR VELA_FUZZ)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vela_pch.cpp CONTENT "// Carries the precompiled Qt headers.\n")
  add_library(vela_pch OBJECT ${CMAKE_BINARY_DIR}/vela_pch.cpp)
  target_link_libraries(vela_pch PRIVATE Qt5::Widgets)
  target_precompile_headers(vela_pch PRIVATE ${VELA_PCH_HEADERS})
  add_library(vela_pch_test OBJECT ${CMAKE_BINARY_DIR}/vela_pch.cpp)
  target_link_libraries(vela_pch_test PRIVATE Qt5::Widgets Qt5::Network Qt5::Test)
  target_precompile_headers(vela_pch_test PRIVATE <QtTest/QtTest> ${VELA_TEST_TIME_HEADER} ${VELA_PCH_HEADERS})

  vela_pch_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    if(t STREQUAL vela_pch OR t STREQUAL vela_pch_test)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    set(qt FALSE)
    foreach(lib ${libs})
      if(lib IN_LIST VELA_PCH_USERS OR (lib MATCHES "^vela_" AND TARGET ${lib} AND NOT lib MATCHES "^vela_(fixtures|mupdf|fuzz_replay)$"))
        set(qt TRUE)
      endif()
    endforeach()
    # A target built with flags of its own (a sanitizer) can't share it.
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(NOT qt OR options MATCHES "-fsanitize")
      continue()
    endif()
    # The headers are C++: C sources go without.
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    foreach(src ${sources})
      if(src MATCHES "\\.c$")
        get_filename_component(src ${src} ABSOLUTE BASE_DIR ${dir})
        set_source_files_properties(${src} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    if("Qt5::Test" IN_LIST libs)
      target_precompile_headers(${t} REUSE_FROM vela_pch_test)
      # The header carries the test time factor's waits: included again
      # before it, it would keep the header from being used.
      if(options)
        list(REMOVE_ITEM options "SHELL:-include ${VELA_TEST_TIME_HEADER}")
        set_target_properties(${t} PROPERTIES COMPILE_OPTIONS "${options}")
      endif()
      # A test's moc output is included by its source; the generated
      # collection is then empty, and loading the header would be its
      # only work.
      get_target_property(bindir ${t} BINARY_DIR)
      set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    else()
      target_precompile_headers(${t} REUSE_FROM vela_pch)
    endif()
  endforeach()
endfunction()
