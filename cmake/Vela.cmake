# Helpers shared by every folder.

# One factor for every time limit of the suite: the tests' CTest limits and
# the waits inside the tests (QtTest's QTRY_* and the device tests' waits,
# which read it from VELA_TEST_TIME_FACTOR: tests/velatesttime.h). A slower
# build (the sanitizers) or a busy machine sets it higher; scripts/test
# chooses it from the machine's load.
set(VELA_TEST_TIME_FACTOR 1 CACHE STRING "Factor on every time limit of the test suite")

# The layers' libraries. Shared, one edit of a low layer relinks that
# layer's library and nothing above it; static, it relinks every program
# (each test and fuzz program links the whole stack). The libfuzzer build
# keeps them static: clang's sanitizer runtimes live in the programs.
if(VELA_FUZZ)
  set(vela_shared_default OFF)
else()
  set(vela_shared_default ON)
endif()
option(VELA_SHARED_LAYERS "Build the layers as shared libraries (faster relinks)" ${vela_shared_default})
if(VELA_SHARED_LAYERS)
  set(VELA_LAYER_TYPE SHARED)
  # A program is linked again when its own objects change, not when a
  # library it loads does: what a library's users see changes only with
  # its headers, and those make the users' objects compile again.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
  # Every layer links only what it names itself, the layers below it: a
  # call into a higher layer (instead of a hook that layer installs) is an
  # undefined symbol and fails the layer's own link. The sanitizers' runtime
  # comes with the programs, so their builds leave it to those.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-z,defs")
  endif()
else()
  set(VELA_LAYER_TYPE STATIC)
endif()

set(VELA_TEST_TIME_HEADER ${CMAKE_SOURCE_DIR}/tests/velatesttime.h)

# vela_test_timeout(TEST SECONDS): a test's own time limit, times the factor.
function(vela_test_timeout test seconds)
  math(EXPR seconds "${seconds} * ${VELA_TEST_TIME_FACTOR}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
endfunction()

# vela_add_test(NAME SOURCES... [LIBS libs...] [PLATFORM offscreen|vela])
# Registers a QtTest executable with CTest. Tests run headless and with a
# private VELA_ROOT unless they set one themselves.
function(vela_add_test name)
  cmake_parse_arguments(T "" "PLATFORM;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_PLATFORM)
    set(T_PLATFORM offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VELA_TEST_TIME_FACTOR}")
  # QtTest ends a test function after 5 minutes of its own: that limit
  # grows by the factor too.
  math(EXPR T_FUNCTION_TIMEOUT "300000 * ${VELA_TEST_TIME_FACTOR}")
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELA_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test)
  # QtTest's waits grow by the factor (the test programs' precompiled header
  # carries it instead where they use one: cmake/VelaPch.cmake).
  target_compile_options(${name} PRIVATE "SHELL:-include ${VELA_TEST_TIME_HEADER}")
  target_compile_definitions(${name} PRIVATE
    VELA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELA_BIN_DIR="${VELA_BIN_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=${T_PLATFORM};QT_QPA_FONTDIR=/usr/share/fonts/truetype;VELA_DEBUG=0;VELA_TEST_TIME_FACTOR=${VELA_TEST_TIME_FACTOR};QTEST_FUNCTION_TIMEOUT=${T_FUNCTION_TIMEOUT}")
endfunction()

# vela_add_hooks(LIB SOURCE [LIBS libs...])
# SOURCE installs LIB's hooks from a static object's constructor, so it must
# be part of every program that links LIB. It is compiled once, in an object
# library, and its object is handed to each program linking LIB. LIBS: what
# compiling SOURCE needs (Qt's headers).
function(vela_add_hooks lib source)
  cmake_parse_arguments(H "" "" "LIBS" ${ARGN})
  set(hooks ${lib}_hooks)
  add_library(${hooks} OBJECT ${source})
  set_target_properties(${hooks} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${hooks} PRIVATE ${H_LIBS})
  # Programs only: a shared library linking LIB would install the hooks
  # once more from its own copy.
  target_sources(${lib} INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:${hooks}>>)
endfunction()

# vela_add_test_folder(LIBS libs... [PLATFORM p] [SOURCES extra...])
# One test per tst_*.cpp file of the calling folder, each linked with LIBS
# and built with the extra SOURCES (shared fixtures of the folder).
function(vela_add_test_folder)
  cmake_parse_arguments(F "" "PLATFORM;TIMEOUT" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(extra)
    if(F_PLATFORM)
      list(APPEND extra PLATFORM ${F_PLATFORM})
    endif()
    if(F_TIMEOUT)
      list(APPEND extra TIMEOUT ${F_TIMEOUT})
    endif()
    vela_add_test(${name} SOURCES ${src} ${F_SOURCES} LIBS ${F_LIBS} ${extra})
  endforeach()
endfunction()

# MuPDF, linked statically from Debian's libmupdf-dev (its pkg-config file
# does not name the libraries it needs).
if(NOT TARGET vela_mupdf_engine)
  add_library(vela_mupdf_engine INTERFACE)
  target_link_libraries(vela_mupdf_engine INTERFACE
    mupdf mupdf-third harfbuzz freetype jbig2dec openjp2 jpeg mujs gumbo lcms2 z m)
  # A shared MuPDF layer carries the engine's archives inside and exports
  # only its own functions.
  target_link_options(vela_mupdf_engine INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:--exclude-libs,ALL>)
endif()

# vela_pic_layers(): the shared layers' code position independent the way
# Qt makes every user of its libraries (its own -fPIC): CMake's flag for
# shared libraries would only repeat it, and a command line of its own
# would keep the compiler cache from serving the objects a static build
# left. Called once every folder is added.
function(vela_pic_layers)
  vela_pch_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(libs MATCHES "Qt5::")
        set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      endif()
    endif()
  endforeach()
endfunction()
